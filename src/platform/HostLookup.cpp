/*
 * Resolves a host name with getaddrinfo, restricted to IPv4 stream entries, and keeps either the
 * first IPv4 entry's address in network byte order or the resolver's error.
 */
#include "platform/HostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
struct AddrInfoDeleter
{
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
} // namespace

THostLookup LookupHostIPv4(const QString& host)
{
    THostLookup result;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    const QByteArray name = host.toUtf8();
    const int rc = getaddrinfo(name.constData(), nullptr, &hints, &raw);
    // Owned from here, so every return frees the list; a null list is never handed to
    // freeaddrinfo.
    std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    if (rc != 0) {
        result.ErrorCode = rc;
        result.ErrorText = rc == EAI_SYSTEM ? QString::fromLocal8Bit(std::strerror(errno))
                                            : QString::fromLocal8Bit(gai_strerror(rc));
        return result;
    }
    for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            sockaddr_in address;
            // Copied rather than cast, so the sockaddr bytes are read without alignment or
            // aliasing assumptions.
            std::memcpy(&address, entry->ai_addr, sizeof address);
            result.Ok = true;
            result.Address = address.sin_addr.s_addr;
            return result;
        }
    }
    result.ErrorCode = EAI_NONAME;
    result.ErrorText = QString::fromLocal8Bit(gai_strerror(EAI_NONAME));
    return result;
}
