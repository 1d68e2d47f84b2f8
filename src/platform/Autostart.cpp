/*
 * Creates or removes the user's XDG autostart desktop entry. SetAutostartEntry builds the path
 * with AutostartFileName and the Exec line with AutostartExec, and turns each failure into an
 * EAutostartError through Raise.
 */
#include "platform/Autostart.h"

#include "platform/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void Raise(const QString& text)
{
    throw EAutostartError(text.toStdString());
}

} // namespace

QString AutostartFileName(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QString AutostartExec(const QString& program)
{
    // Inside double quotes the characters " ` $ \ take a backslash; the value itself then
    // doubles every backslash and "%" becomes "%%" (field codes).
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString exec = program;
    bool quote = false;
    for (QChar c : program)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString escaped;
        for (QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        exec = QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    // Applied after quoting, so /opt/a$b/px becomes the quoted "/opt/a\\$b/px" with two
    // backslashes. /opt/100%/px needs no quotes and becomes /opt/100%%/px.
    exec.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    exec.replace(QLatin1Char('%'), QLatin1String("%%"));
    return exec;
}

void SetAutostartEntry(const QString& name, bool on, const QString& program)
{
    const QString path = AutostartFileName(name);
    if (!on) {
        QFile file(path);
        // Only an existing file is removed, so turning off an absent entry succeeds.
        if (file.exists() && !file.remove())
            Raise(file.errorString());
        return;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        Raise(QString::fromLocal8Bit(std::strerror(errno ? errno : ENOTDIR)));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Pixshelf\n"
                                        "Exec=%1\n")
                             .arg(AutostartExec(program));
    QString error;
    if (!WriteFileAsNew(text.toUtf8(), path, &error))
        Raise(error);
}
