/*
 * Gives a test its own home: the constructor makes data, config, runtime and Documents folders
 * inside a QTemporaryDir, points HOME and the three XDG variables at them, and writes a
 * user-dirs.dirs naming Documents as the documents folder. Each variable goes through set, which
 * keeps its first earlier value, so the destructor can put back or unset exactly what was there
 * before.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

TempHome::TempHome()
{
    QDir root(m_dir.path());
    for (const char* sub : {"data", "config", "runtime", "Documents"})
        root.mkpath(QString::fromLatin1(sub));
    // Owner-only access (0700) for the runtime folder, the mode a runtime directory is expected to
    // have.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set("HOME", m_dir.path());
    set("XDG_DATA_HOME", dataHome());
    set("XDG_CONFIG_HOME", configHome());
    set("XDG_RUNTIME_DIR", runtimeDir());
    // The file goes into the new config folder, so it takes effect only because XDG_CONFIG_HOME
    // already points there; a failed open just leaves the documents folder at its default.
    QFile dirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
}

TempHome::~TempHome()
{
    // saved.first tells a variable that existed, even empty, from one that was unset; the latter
    // is removed again rather than set to an empty string.
    for (const auto& [name, saved] : m_saved) {
        if (saved.first)
            ::setenv(name.constData(), saved.second.constData(), 1);
        else
            ::unsetenv(name.constData());
    }
}

QString TempHome::dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
QString TempHome::configHome() const { return m_dir.filePath(QStringLiteral("config")); }
QString TempHome::runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
QString TempHome::documents() const { return m_dir.filePath(QStringLiteral("Documents")); }

void TempHome::set(const char* name, const QString& value)
{
    // Only the first set of a name records the old value, so setting the same variable twice
    // cannot overwrite the real original with this object's own temporary path.
    if (!m_saved.count(name)) {
        const char* old = std::getenv(name);
        m_saved[name] = {old != nullptr, old ? QByteArray(old) : QByteArray()};
    }
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
