#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The "Scale" box's choices, in item order.
enum TScaleKind { scNone = 0, scPercent = 1, scWidth = 2, scHeight = 3 };

// The scale setting read from the configure page at each use: Kind is a TScaleKind (other values
// mean "do not scale"), Value the number in the scale edit (0 when the edit is empty or not a
// number, as it is with "Do not scale").
struct TScale
{
    int Kind = scNone;
    int Value = 0;
};

// The scale part of the frame's size label: " @ 50%", " @ 800 width", " @ 600 height" or "".
QString ScaleDescription(const TScale& scale);

// The file-name suffix of a capture: "-" and the value when it is at least 1, else "".
QString ScaleSuffix(const TScale& scale);

// The scale rule, with the value clamped to 1..9999. Percent applies unless it is 100 (above
// 100 enlarges); width and height apply only when they shrink the picture. An invalid QSize
// (from ScaledSize) means the picture is used unchanged.
QSize ScaledSize(int width, int height, const TScale& scale);
bool NeedsScaling(int width, int height, const TScale& scale);

// The picture resized by the rule with high-quality filtering; the picture itself when the rule
// does not apply.
QImage ScaleImage(const QImage& image, const TScale& scale);

// Writes image as a JPEG file with the quality (0..100) and, unless tag is empty, the tag as
// the Exif user comment. The file is written in full or not at all. On failure returns false
// with a reason in error (when given).
bool EncodeJpeg(
    const QImage& image, const QString& path, int quality, const QString& tag, QString* error = nullptr);

// Why the scale rule cannot be applied to image (no picture, or a result too large to make);
// empty when it can.
QString ScaleProblem(const QImage& image, const TScale& scale);

// ScaleImage followed by EncodeJpeg.
bool ScaleAndEncode(const QImage& image, const QString& path, const TScale& scale, int quality,
    const QString& tag, QString* error = nullptr);

// The same steps into memory, for callers that need the bytes (the default name is their digest).
QByteArray ScaleAndEncodeData(const QImage& image, const TScale& scale, int quality, const QString& tag);
