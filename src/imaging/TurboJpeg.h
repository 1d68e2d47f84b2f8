#pragma once

// What the JPEG encoder and decoder of this folder share: TurboJPEG handles per thread and the
// pixel formats that read a QImage's buffer as it is.
#include <turbojpeg.h>

#include <QImage>
#include <QSysInfo>

#include <memory>

namespace turbojpeg_detail {

struct TurboJpegDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegDeleter>;

struct TurboJpegBufferDeleter
{
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// One compressor and one decompressor per thread: making them costs more than a small thumbnail.
inline void* Compressor()
{
    thread_local TurboJpegHandle handle(tjInitCompress());
    return handle.get();
}

inline void* Decompressor()
{
    thread_local TurboJpegHandle handle(tjInitDecompress());
    return handle.get();
}

// The TurboJPEG pixel format that reads a QImage's buffer as it is, or -1.
inline int PixelFormatOf(QImage::Format format)
{
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return little ? TJPF_BGRX : TJPF_XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return TJPF_RGBX;
    case QImage::Format_RGB888:
        return TJPF_RGB;
    case QImage::Format_BGR888:
        return TJPF_BGR;
    case QImage::Format_Grayscale8:
        return TJPF_GRAY;
    default:
        return -1;
    }
}

} // namespace turbojpeg_detail
