#pragma once

#include <QSize>
#include <QString>

// Makes the catalog's thumbnail: the picture at sourcePath fitted into a side by side box
// (a picture that fits keeps its size), written as JPEG to targetPath, replacing any file
// there. Returns the full picture's size, or an invalid QSize when the source cannot be read
// (nothing is written then). sourcePath and targetPath may be the same file.
QSize WriteThumbnail(const QString& sourcePath, const QString& targetPath, int side = 64);
