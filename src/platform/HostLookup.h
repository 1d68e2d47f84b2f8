#pragma once

#include <QString>

#include <cstdint>

// The result of looking a host name up: the first IPv4 address in network byte order, or the
// resolver's error code and its text.
struct THostLookup
{
    bool Ok = false;
    std::uint32_t Address = 0;
    int ErrorCode = 0;
    QString ErrorText;
};

// Looks the name up (sent as UTF-8) for IPv4 addresses only. Blocks; safe on any thread.
THostLookup LookupHostIPv4(const QString& host);
