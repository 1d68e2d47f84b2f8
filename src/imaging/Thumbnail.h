#pragma once

#include <QSize>
#include <QString>

// The size of a picture fitted into a side by side box: a picture within the box keeps its size,
// otherwise the longer side becomes side and the other nearest(other * side / longer), halves to
// even, at least 1.
QSize FitIntoBox(QSize size, int side);

// Makes the catalog's thumbnail: the picture at sourcePath fitted into a side by side box
// (a picture that fits keeps its size), written as JPEG to targetPath, replacing any file
// there. Returns the full picture's size, or an invalid QSize when the source cannot be read
// (nothing is written then). sourcePath and targetPath may be the same file. Large JPEGs are
// decoded at a reduced scale, so a thumbnail never needs the full-size picture in memory.
QSize WriteThumbnail(const QString& sourcePath, const QString& targetPath, int side = 64);
