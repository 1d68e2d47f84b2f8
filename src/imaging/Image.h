#pragma once

#include <QImage>
#include <QString>

// Loads a picture file (PNG, BMP, GIF, JPEG, TIFF) as a 32-bit ARGB image. A file that is
// missing, damaged or not a picture gives a null image (width 0); nothing is thrown.
QImage LoadImageFile(const QString& path);
