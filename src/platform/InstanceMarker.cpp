#include "platform/InstanceMarker.h"

#include <QFile>

#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

TGlobalData::TGlobalData(const QString& name, std::uint32_t size)
    : Size(size)
    , Name(name)
{
    const QString folder = RuntimeFolder();
    if (!folder.isEmpty()) {
        const QByteArray mapPath = QFile::encodeName(folder + QStringLiteral("/Map") + name);
        MapHandle = ::open(mapPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (MapHandle < 0)
        throw std::runtime_error("Unable to create file mapping");
    const QByteArray mutexPath = QFile::encodeName(folder + QStringLiteral("/Mutex") + name);
    MutexHandle = ::open(mutexPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (MutexHandle < 0) {
        ::close(MapHandle);
        throw std::runtime_error("Unable to create mutex");
    }
    // Only one process gets the lock; it stays ours until the descriptor closes or we die.
    IsFirst = ::flock(MutexHandle, LOCK_EX | LOCK_NB) == 0;
    if (!IsFirst)
        return;
    // Only the holder sizes and maps the block, so a later start never changes it under us.
    void* view = MAP_FAILED;
    if (::ftruncate(MapHandle, size) == 0)
        view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, MapHandle, 0);
    if (view == MAP_FAILED) {
        ::close(MutexHandle);
        ::close(MapHandle);
        throw std::runtime_error("Unable to create file mapping");
    }
    View = view;
    Locked = true;
}

TGlobalData::~TGlobalData()
{
    if (Locked) {
        ::munmap(View, Size);
        View = nullptr;
        ::flock(MutexHandle, LOCK_UN);
        Locked = false;
    }
    if (MutexHandle >= 0)
        ::close(MutexHandle);
    if (MapHandle >= 0)
        ::close(MapHandle);
}
