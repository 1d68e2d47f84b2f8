#pragma once

#include <QString>

// The FTP settings as one value, copied into every transfer.
struct TFtpStorage
{
    QString Host;
    int Port = 21;
    QString User;
    QString Password; // plain text in memory; scrambled in the settings file
    QString Directory; // remote directory where captures are stored
    QString Web;       // public web address of that directory

    bool operator==(const TFtpStorage&) const = default;
};
