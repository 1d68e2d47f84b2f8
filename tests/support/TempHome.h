#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object,
// so tests never touch the user's real settings, catalog or documents. The previous values
// come back at destruction.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString dataHome() const;      // XDG_DATA_HOME
    QString configHome() const;    // XDG_CONFIG_HOME
    QString runtimeDir() const;    // XDG_RUNTIME_DIR
    QString documents() const;     // the XDG documents folder

private:
    void set(const char* name, const QString& value);

    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};
