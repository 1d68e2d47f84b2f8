#pragma once

#include "output/WatermarkInfo.h"

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>

class QPainter;

// Whether a watermark would be drawn at all: enabled, opacity at least 1 and a picture loaded.
bool WatermarkVisible(const TWatermarkInfo& info);

// Where the watermark's top-left corner goes when r is the capture: one of nine positions of a
// 3 by 3 grid (column = Position % 3, row = Position / 3), offsets moving it inward from the
// right and bottom edges and rightward or downward elsewhere, rounded halves to even.
QPoint WatermarkOrigin(const QRectF& r, QSize watermark, const TWatermarkInfo& info);

// The watermark picture with the colour matrix applied: alpha times Opacity / 100, and with
// Grayscale every colour channel 0.3 red + 0.59 green + 0.11 blue. At opacity 100 without grey
// the picture is returned unchanged.
QImage WatermarkPixels(const TWatermarkInfo& info);

// Draws the watermark on painter as if r were the capture, at its own size (never scaled;
// what falls outside is clipped). Nothing is drawn unless WatermarkVisible.
void DrawWatermark(QPainter& painter, const QRectF& r, const TWatermarkInfo& info);

// Stamps the watermark onto target (alpha-composited). Returns whether anything was drawn.
bool ApplyWatermark(QImage& target, const TWatermarkInfo& info);

// Loads the watermark file into info: an empty name, a missing file or an unreadable picture
// clears FileName and Bitmap; otherwise FileName is the path and Bitmap its picture.
// Returns whether a picture was loaded.
bool LoadWatermarkFile(TWatermarkInfo& info, const QString& fileName);
