#pragma once

#include <QString>

#include <stdexcept>

// The log-on autostart entry: a desktop entry "<name>.desktop" in the user's XDG autostart
// folder ($XDG_CONFIG_HOME/autostart) whose Exec is the program's full path.

class EAutostartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QString AutostartFileName(const QString& name);

// Writes the entry (on) or deletes it (off); an entry that is not there is not an error.
// Failure raises EAutostartError with the system's text.
void SetAutostartEntry(const QString& name, bool on, const QString& program);

// The Exec value for program: quoted and escaped as desktop entries require.
QString AutostartExec(const QString& program);
