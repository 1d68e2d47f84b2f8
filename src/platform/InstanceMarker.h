#pragma once

#include "platform/PrivateFolder.h"

#include <QString>

#include <cstdint>

// One copy of the program per user log-on. Two files in the runtime folder stand for the
// shared block and the mutex: "Map" + name, a small mmap'ed block, and "Mutex" + name, whose
// exclusive flock is the instance marker. The kernel drops the lock when the holder dies, so
// a crashed copy never blocks the next start.
class TGlobalData
{
public:
    // Throws std::runtime_error "Unable to create file mapping" or "Unable to create mutex".
    TGlobalData(const QString& name, std::uint32_t size);
    ~TGlobalData();
    TGlobalData(const TGlobalData&) = delete;
    TGlobalData& operator=(const TGlobalData&) = delete;

    std::uint32_t Size = 0;
    bool Locked = false;    // the block is mapped and the marker is held
    int MapHandle = -1;
    int MutexHandle = -1;
    void* View = nullptr;
    bool IsFirst = false;   // no other copy held the marker
    QString Name;
};
