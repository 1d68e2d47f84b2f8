#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The program's pictures are QImages: 32-bit ARGB (QImage::Format_ARGB32, or Format_RGB32 for
// captures, which have no transparency). A null image (width 0) means "no usable picture".
using TImageBitmap = QImage;
using TAlphaImage = QImage;

// Loads a picture file (PNG, BMP, GIF, JPEG, TIFF) as a 32-bit ARGB image (8 bits a colour, also
// from a 16-bit file). A file that is missing, damaged, not a picture or beyond the pixel limit
// (WithinPixelLimit, seen from its header before anything is decoded) gives a null image
// (width 0); nothing is thrown. With error set, it receives a one-line reason on failure.
QImage LoadImageFile(const QString& path);
QImage LoadImageFile(const QString& path, QString* error);

// Saves by the file's extension (png, bmp, jpg or jpeg, gif, tif or tiff); false on failure.
bool SaveImageFile(const QImage& image, const QString& path);

// Rounds a computed size or position to whole pixels: nearest, halves to even; beyond int's
// range the nearest end of it, NaN 0.
int RoundHalfEven(double value);

// The largest picture the program makes itself (a scaled capture): JPEG's limit on a side, and a
// gigabyte of 32-bit pixels. Enlarging a big capture by the highest percentage would go far beyond.
constexpr int MaxPictureSide = 65535;
constexpr qint64 MaxPicturePixels = qint64(1) << 28;
bool FitsInMemory(QSize size);
// The limit on pictures the program reads (loading, thumbnails): at most MaxPicturePixels, of any
// shape.
bool WithinPixelLimit(QSize size);

// Resamples to exactly size (each side at least 1) with a Lanczos-3 filter whose support widens
// when shrinking, so detail is averaged rather than skipped. Works on premultiplied colour, so
// transparent pixels never bleed their hidden colour. The result is ARGB32 when the source has
// an alpha channel, RGB32 otherwise; null when size is beyond FitsInMemory.
QImage ResampleImage(const QImage& source, QSize size);

// JPEG encoding straight from a 32-bit image's pixel buffer (TurboJPEG, 4:2:0, quality 0..100).
// A non-empty comment is stored as the Exif user comment: tag 0x9286 in the Exif IFD, type
// ASCII, the UTF-8 bytes plus one zero byte, no character-code prefix. An empty comment writes
// no Exif segment at all. Returns an empty array when encoding fails.
QByteArray EncodeJpegData(const QImage& image, int quality, const QString& comment = {});

// The APP1 segment (marker included) carrying only the user comment; empty for an empty text.
QByteArray ExifUserCommentSegment(const QString& comment);

// Decodes a JPEG as RGB32, letting the decoder scale by 1/8, 2/8 ... 8/8 in the DCT domain to
// the smallest size that is at least minSize in both directions (an empty minSize: full size).
// fullSize receives the picture's real size. Null image when the data is not a readable JPEG.
QImage DecodeJpegScaled(const QByteArray& data, QSize minSize, QSize* fullSize = nullptr);

// The picture size from a JPEG's header; invalid when it is not a readable JPEG header.
QSize JpegSize(const QByteArray& data);

// A PNG of the image made for speed (light zlib level, simple filter), for handing large pictures
// to other programs through the clipboard without stalling the window thread.
QByteArray EncodePngFast(const QImage& image);
