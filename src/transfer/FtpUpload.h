#pragma once

#include "transfer/FtpAction.h"

// The FTP settings check: reaches the remote directory and nothing more.
class TFtpTest : public TFtpAction
{
public:
    ~TFtpTest() override { WaitWhileBusy(); }

protected:
    void Execute() override;
};

// Sends the first file of Files into the remote directory under its own file name.
class TFtpUpload : public TFtpAction
{
public:
    ~TFtpUpload() override { WaitWhileBusy(); }

protected:
    void Execute() override;
};

// The public address of a stored file: web, one "/", the name; every space written as "%20".
// Empty when no web address is configured.
QString WebLink(const QString& web, const QString& fileName);
