/*
 * Looks up the effective user's name in the password database with getpwuid_r, then falls back to
 * USER and then LOGNAME when there is no entry or the name is empty.
 */
#include "platform/UserName.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString LogOnUserName()
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}
