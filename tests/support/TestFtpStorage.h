#pragma once

#include "FtpServer.h"
#include "settings/FtpStorage.h"

// The FTP settings that reach a test's server: its address and user, the given password, the
// remote folder "shots" and a web address of that folder.
inline TFtpStorage StorageFor(const FtpServer& server, const QString& password)
{
    TFtpStorage storage;
    storage.Host = QStringLiteral("127.0.0.1");
    storage.Port = server.port();
    storage.User = server.user();
    storage.Password = password;
    storage.Directory = QStringLiteral("shots");
    storage.Web = QStringLiteral("http://example.test/shots");
    return storage;
}
