#pragma once

#include <QImage>
#include <QString>

// What is stamped onto every capture before scaling.
struct TWatermarkInfo
{
    bool Enabled = false;
    QString FileName;
    QImage Bitmap; // the loaded watermark; null when none is loaded
    bool Grayscale = false;
    float Opacity = 100; // percent, 0 to 100
    int Position = 0; // column = Position % 3 (left, centre, right), row = Position / 3
    int XOffset = 0;
    int YOffset = 0;
};
