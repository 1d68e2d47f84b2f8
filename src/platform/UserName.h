#pragma once

#include <QString>

// The name of the user the program runs as, from the password database. USER and LOGNAME are
// asked only when the database has no entry for the user: they are missing or wrong in many
// ways of starting a program (a service, cron, env -i, su).
QString LogOnUserName();
