/*
 * Draws the program's remaining pictures with QPainter: the mark, screen-capture and storage
 * pictures, the folder, tab and status pictures, a busy spinner, the logo, a banner and a key tip.
 * Each small picture is a function that paints into a fixed box of units, and public functions
 * hand these functions to DrawnIcon, ThemedIcon or RenderDrawing. Larger images are painted
 * straight into a QImage from NewImage, so the drawing code works in logical units whatever the
 * device pixel ratio. Shared pieces such as Monitor, Wallpaper, TitledWindow and Pointer are
 * layered in order by the pictures that use them, and later calls paint over earlier ones.
 */
#include "widgets/Pictures.h"

#include "widgets/DrawnIcon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cmath>

using namespace Look;

namespace {

// The program's mark in 32 units: a framed photo standing on a shelf.
void Mark(QPainter& p)
{
    p.setPen(Qt::NoPen);
    // The dark frame is shaded over its own 26 by 21 rectangle. The sky, sun and hills drawn next
    // fill the 20 by 15 inner area, leaving a 3-unit border.
    p.setBrush(Shade(Navy, QRectF(3, 3, 26, 21)));
    p.drawRoundedRect(QRectF(3, 3, 26, 21), 3, 3);
    QLinearGradient sky(QPointF(0, 6), QPointF(0, 21));
    sky.setColorAt(0, QColor(0x6c, 0xc0, 0xfa));
    sky.setColorAt(1, QColor(0xc3, 0xe7, 0xff));
    p.setBrush(sky);
    p.drawRect(QRectF(6, 6, 20, 15));
    p.setBrush(QColor(0xff, 0xd2, 0x3f));
    p.drawEllipse(QPointF(21, 10), 2.5, 2.5);
    QPainterPath hill;
    hill.moveTo(6, 21);
    hill.lineTo(12, 13);
    hill.lineTo(17, 18);
    hill.lineTo(20, 15);
    hill.lineTo(26, 21);
    hill.closeSubpath();
    p.setBrush(Green);
    p.drawPath(hill);
    p.setBrush(Shade(QColor(0x8b, 0x5a, 0x2b), QRectF(1, 25, 30, 4)));
    p.drawRoundedRect(QRectF(1, 25, 30, 4), 1.5, 1.5);
}

// A screen with its stand, in 48 units; the picture on it is left to the caller.
void Monitor(QPainter& p)
{
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Shade(QColor(0x4a, 0x52, 0x5c), QRectF(3, 6, 42, 30)));
    p.drawRoundedRect(QRectF(3, 6, 42, 30), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(QColor(0x8a, 0x94, 0xa0), QRectF(16, 36, 16, 8)));
    p.drawPolygon(QPolygonF({ QPointF(20, 36), QPointF(28, 36), QPointF(30, 42), QPointF(18, 42) }));
    p.drawRoundedRect(QRectF(13, 41, 22, 3), 1.5, 1.5);
}

// The visible part of Monitor's screen: the bezel at 3,6 to 45,36 inset by 3 on each side.
const QRectF ScreenArea(6, 9, 36, 24);

void Wallpaper(QPainter& p)
{
    // The gradient runs from the screen's top to its bottom edge, so the sky lightens downwards
    // whatever the screen's position.
    QLinearGradient sky(ScreenArea.topLeft(), ScreenArea.bottomLeft());
    sky.setColorAt(0, QColor(0x4f, 0x9d, 0xf0));
    sky.setColorAt(1, QColor(0xa8, 0xd6, 0xff));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(ScreenArea);
    QPainterPath hill;
    hill.moveTo(6, 33);
    hill.cubicTo(16, 22, 26, 30, 42, 24);
    hill.lineTo(42, 33);
    hill.closeSubpath();
    p.setBrush(QColor(0x3d, 0xae, 0x5f));
    p.drawPath(hill);
}

void Desktop(QPainter& p)
{
    // Wallpaper must follow Monitor, because it paints over the screen area of the bezel.
    Monitor(p);
    Wallpaper(p);
}

void Rectangle(QPainter& p)
{
    Monitor(p);
    Wallpaper(p);
    // A dashed selection with its grips.
    const QRectF selection(12, 13, 22, 15);
    p.setBrush(QColor(255, 255, 255, 70));
    QPen dash(Qt::white, 1.6, Qt::DashLine);
    dash.setDashPattern({ 2.5, 1.8 });
    p.setPen(dash);
    p.drawRect(selection);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // One 4 by 4 grip is centred on each corner of the selection.
    for (const QPointF& c :
        { selection.topLeft(), selection.topRight(), selection.bottomLeft(), selection.bottomRight() })
        p.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
}

// The same construction as the message window picture, but with an 8-unit bar, a 2.5 corner radius
// and no title buttons. The outline is stroked again last so the bar fill does not hide it.
void TitledWindow(QPainter& p, const QRectF& r, const QColor& title)
{
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 2.5, 2.5);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(r.left(), r.top(), r.width(), 8), 2.5, 2.5);
    bar.addRect(QRectF(r.left(), r.top() + 4, r.width(), 4));
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(title, QRectF(r.left(), r.top(), r.width(), 8)));
    p.drawPath(bar.simplified());
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 2.5, 2.5);
}

void WindowInUse(QPainter& p)
{
    // The window behind is drawn first and the active one second, so the active window overlaps
    // it.
    TitledWindow(p, QRectF(4, 6, 28, 22), QColor(0x9a, 0xa5, 0xb1)); // a window behind
    TitledWindow(p, QRectF(14, 16, 30, 26), Blue); // the active one
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(18, 28 + i * 4.5, i == 2 ? 12 : 21, 2.2), 1, 1);
}

void Pointer(QPainter& p, const QPointF& tip, qreal scale)
{
    QPolygonF arrow({ QPointF(0, 0), QPointF(0, 16), QPointF(4, 12.5), QPointF(7, 19), QPointF(9.5, 18),
        QPointF(6.5, 11.5), QPointF(11.5, 11.5) });
    QTransform t;
    // The transform scales first and then moves, so the arrow's tip at 0,0 lands exactly on tip
    // whatever the scale; at 0.9 the arrow spans about 10 by 17 units.
    t.translate(tip.x(), tip.y()).scale(scale, scale);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(t.map(arrow));
}

void ObjectUnderCursor(QPainter& p)
{
    TitledWindow(p, QRectF(4, 6, 40, 32), Blue);
    // A button inside it, outlined as the object that is taken.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    p.drawRoundedRect(QRectF(8, 18, 14, 2.2), 1, 1);
    p.drawRoundedRect(QRectF(8, 23, 10, 2.2), 1, 1);
    p.setBrush(Shade(QColor(0xe6, 0xea, 0xef), QRectF(21, 26, 18, 8)));
    p.setPen(QPen(Red, 1.6, Qt::DashLine));
    p.drawRoundedRect(QRectF(21, 26, 18, 8), 2, 2);
    // The pointer is drawn last, with its tip inside the dashed button, so it sits on top of it.
    Pointer(p, QPointF(31, 30), 0.9);
}

// A globe with an arrow going up: the FTP site.
void FtpSite(QPainter& p)
{
    Badge(p, QRectF(4, 8, 34, 34), QColor(0x2a, 0x8f, 0xd6));
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 8.5, 14, 33));
    p.drawLine(QPointF(4.5, 25), QPointF(37.5, 25));
    p.drawArc(QRectF(6, 13, 30, 11), 20 * 16, 140 * 16);
    p.drawArc(QRectF(6, 26, 30, 11), 200 * 16, 140 * 16);
    QPainterPath arrow;
    arrow.moveTo(34, 3);
    arrow.lineTo(45, 14);
    arrow.lineTo(38.5, 14);
    arrow.lineTo(38.5, 24);
    arrow.lineTo(29.5, 24);
    arrow.lineTo(29.5, 14);
    arrow.lineTo(23, 14);
    arrow.closeSubpath();
    p.setPen(Rim(Green, 1.4));
    p.setBrush(Shade(Green, arrow.boundingRect()));
    p.drawPath(arrow);
}

void Clipboard(QPainter& p)
{
    const QColor board(0xb9, 0x7a, 0x43);
    p.setPen(Rim(board, 1.5));
    p.setBrush(Shade(board, QRectF(8, 7, 32, 38)));
    p.drawRoundedRect(QRectF(8, 7, 32, 38), 3, 3);
    p.setPen(Rim(QColor(0xc8, 0xcf, 0xd8), 1));
    p.setBrush(Paper);
    p.drawRect(QRectF(12, 12, 24, 29));
    // The picture on the paper.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0xc9, 0xfa));
    p.drawRect(QRectF(15, 17, 18, 12));
    p.setBrush(Green);
    p.drawPolygon(
        QPolygonF({ QPointF(15, 29), QPointF(21, 21), QPointF(26, 26), QPointF(28, 24), QPointF(33, 29) }));
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    p.drawRect(QRectF(15, 32, 18, 1.8));
    p.drawRect(QRectF(15, 36, 12, 1.8));
    // The clip.
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Shade(QColor(0xb6, 0xbe, 0xc8), QRectF(16, 3, 16, 9)));
    p.drawRoundedRect(QRectF(16, 4, 16, 8), 2.5, 2.5);
}

void HardDrive(QPainter& p)
{
    const QColor metal(0x8a, 0x94, 0xa0);
    p.setPen(Rim(metal, 1.5));
    p.setBrush(Shade(metal, QRectF(4, 14, 40, 22)));
    p.drawRoundedRect(QRectF(4, 14, 40, 22), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x52, 0x5c));
    p.drawRoundedRect(QRectF(8, 27, 26, 5), 1.5, 1.5);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawRoundedRect(QRectF(7, 16, 34, 4), 2, 2);
    p.setBrush(QColor(0x4c, 0xd9, 0x64));
    p.drawEllipse(QPointF(38.5, 29.5), 2.2, 2.2);
}

void Organize(QPainter& p)
{
    // A stack of photos, slightly fanned.
    const auto photo = [&](qreal angle, const QColor& sky) {
        p.save();
        p.translate(24, 26);
        p.rotate(angle);
        p.setPen(Rim(Slate, 1));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(-17, -13, 34, 26), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(sky);
        p.drawRect(QRectF(-14, -10, 28, 17));
        p.setBrush(Green);
        p.drawPolygon(
            QPolygonF({ QPointF(-14, 7), QPointF(-5, -2), QPointF(2, 4), QPointF(6, 1), QPointF(14, 7) }));
        p.setBrush(QColor(0xff, 0xd2, 0x3f));
        p.drawEllipse(QPointF(8, -5), 2.5, 2.5);
        p.restore();
    };
    photo(-12, QColor(0xb9, 0xc6, 0xd6));
    photo(6, QColor(0x9c, 0xd2, 0xfb));
}

void Configure(QPainter& p)
{
    // A gear.
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = qDegreesToRadians(360.0 * i / (teeth * 4));
        // Each tooth takes four of the 32 points, 11.25 degrees apart: root, tip, tip, root.
        // Positions 1 and 2 of each group sit at radius 20 and the rest at 15.5, giving 8
        // flat-topped teeth.
        const qreal radius = (i % 4 == 1 || i % 4 == 2) ? 20 : 15.5;
        const QPointF point(24 + radius * std::cos(angle), 24 + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(24, 24), 6.5, 6.5);
    // The centre hole is subtracted from the path, not painted over, so the background shows
    // through it.
    gear = gear.subtracted(hole);
    p.setPen(Rim(Slate, 1.5));
    p.setBrush(Shade(QColor(0x7d, 0x88, 0x96), gear.boundingRect()));
    p.drawPath(gear);
}

void Folder(QPainter& p)
{
    const QColor manila(0xf0, 0xb9, 0x3c);
    QPainterPath back;
    back.moveTo(4, 12);
    back.quadTo(4, 9, 7, 9);
    back.lineTo(18, 9);
    back.lineTo(22, 13);
    back.lineTo(41, 13);
    back.quadTo(44, 13, 44, 16);
    back.lineTo(44, 38);
    back.lineTo(4, 38);
    back.closeSubpath();
    p.setPen(Rim(manila, 1.5));
    // The back and tab are drawn first. A paper strip comes next, and the front panel from y 19
    // covers the strip's lower part so only its top edge shows.
    p.setBrush(manila.darker(108));
    p.drawPath(back);
    p.setBrush(Paper);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(8, 15, 32, 10));
    p.setPen(Rim(manila, 1.5));
    p.setBrush(Shade(manila, QRectF(4, 19, 40, 21)));
    p.drawRoundedRect(QRectF(4, 19, 40, 21), 2.5, 2.5);
}

void DeleteMark(QPainter& p, const QColor& disc, const QColor& cross, qreal shift)
{
    // The move applies to everything drawn after it, disc and cross alike; a shift of 0.6 offsets
    // the whole mark.
    p.translate(shift, shift);
    // A colour with zero alpha skips the disc entirely, leaving only the cross.
    if (disc.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(1, 1, 14, 14));
    }
    p.setPen(QPen(cross, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

QPixmap ToPixmap(QImage image)
{
    return QPixmap::fromImage(std::move(image));
}

QImage NewImage(QSizeF units, qreal ratio)
{
    // The pixel size is the unit size times the ratio, for example 132 by 36 at ratio 2 gives 264
    // by 72. The device pixel ratio set below lets painters keep working in units.
    QImage image((units * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not set, so it is cleared to transparent before anything is drawn.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

struct TBoxSet
{
    const char* themeName;
    TDrawFunction draw;
};

// The theme's icons only when the theme has the whole set.
QIcon FromSet(const TBoxSet* set, int count, int index)
{
    bool themed = true;
    // themed stays true only if every entry has a theme name and the theme has every icon. The
    // null check comes first, so no null name reaches fromLatin1. CaptureSet holds null names, so
    // its pictures are always the drawn ones.
    for (int i = 0; i < count; ++i)
        themed = themed && set[i].themeName && QIcon::hasThemeIcon(QString::fromLatin1(set[i].themeName));
    return themed ? QIcon::fromTheme(QString::fromLatin1(set[index].themeName)) : DrawnIcon(set[index].draw);
}

const TBoxSet CaptureSet[] = { { "user-desktop", Desktop }, { nullptr, Rectangle }, { nullptr, WindowInUse },
    { nullptr, ObjectUnderCursor } };
const TBoxSet StorageSet[]
    = { { "network-server", FtpSite }, { "edit-paste", Clipboard }, { "drive-harddisk", HardDrive } };

} // namespace

QIcon PixshelfIcon()
{
    // 32 matches Mark's 32-unit box.
    return DrawnIcon(Mark, 32);
}

QImage LogoPicture(qreal ratio)
{
    // The mark is placed in the left 32 units, 2 units down to centre it in the height of 36, and
    // the name fills 94 units from x 38.
    QImage image = NewImage(QSizeF(132, 36), ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(0, 2, 32, 32), RenderDrawing(Mark, 32, 32, ratio));
    // The name as large as fits beside the mark, whatever the font.
    QFont font;
    font.setBold(true);
    int pixels = 22;
    // The bold size starts at 22 pixels and drops one pixel at a time while the name is wider than
    // 92 units. It stops at 8 pixels even if it still does not fit.
    for (font.setPixelSize(pixels);
         pixels > 8 && QFontMetricsF(font).horizontalAdvance(QStringLiteral("Pixshelf")) > 92;)
        font.setPixelSize(--pixels);
    p.setFont(font);
    p.setPen(Navy);
    p.drawText(QRectF(38, 0, 94, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pixshelf"));
    return image;
}

QPixmap BannerBackground(QSize size, qreal ratio)
{
    QImage image = NewImage(size, ratio);
    // White replaces the transparent fill from NewImage, so the banner is opaque.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // Soft waves towards the right and a hairline at the bottom.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        // Wave i starts at 45, 53 and 61 percent of the width and ends on the right edge at 15, 25
        // and 35 percent of the height. Its alpha is 14, 22 or 30, so the later, smaller waves are
        // darker. For w = 600 the first wave starts at x 270.
        wave.moveTo(w * (0.45 + 0.08 * i), h);
        wave.cubicTo(w * (0.62 + 0.05 * i), h * (0.35 - 0.1 * i), w * 0.8, h * (0.9 - 0.2 * i), w,
            h * (0.15 + 0.1 * i));
        wave.lineTo(w, h);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x76, 0xd9, 14 + 8 * i));
        p.drawPath(wave);
    }
    p.setPen(QPen(QColor(0xd5, 0xdb, 0xe3), 1));
    // At h − 0.5 the 1-unit line is centred on the last row, so it covers that row exactly.
    p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    return ToPixmap(std::move(image));
}

QIcon FolderPicture()
{
    return ThemedIcon("folder", Folder);
}

QIcon TabPicture(TTabPicture tab)
{
    return DrawnIcon(tab == TTabPicture::Organize ? Organize : Configure);
}

QIcon CapturePicture(TCapturePicture kind)
{
    return FromSet(CaptureSet, 4, static_cast<int>(kind));
}

QIcon StoragePicture(TStoragePicture kind)
{
    return FromSet(StorageSet, 3, static_cast<int>(kind));
}

QPixmap ReadyPicture(int side, qreal ratio)
{
    // The drawing works in a 16-unit box, the same 16 passed to RenderDrawing.
    return ToPixmap(RenderDrawing(
        [](QPainter& p) {
            Badge(p, QRectF(1, 1, 14, 14), Green);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({ QPointF(4.8, 8.3), QPointF(7, 10.5), QPointF(11.2, 5.6) }));
        },
        16, side, ratio));
}

QPixmap ErrorPicture(int side, qreal ratio)
{
    return ToPixmap(RenderDrawing(
        [](QPainter& p) {
            Badge(p, QRectF(1, 1, 14, 14), Red);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 4.5), QPointF(8, 8.8));
            // With the 2.2-wide round-cap pen, the point is drawn as a round dot under the bar.
            p.drawPoint(QPointF(8, 11.6));
        },
        16, side, ratio));
}

QPixmap BusyFrame(int frame, int side, qreal ratio)
{
    // Twelve spokes; the head of the turn darkest, the tail fading.
    QImage image = NewImage(QSizeF(side, side), ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 16-unit drawing is scaled to side, and the origin is moved to the centre, so each spoke
    // runs from radius 3.6 to 6.6.
    p.scale(side / 16.0, side / 16.0);
    p.translate(8, 8);
    for (int i = 0; i < 12; ++i) {
        // For frame 3, spoke 3 has age 0 and alpha 255, spoke 2 has age 1 and alpha 236, and spoke
        // 4 has age 11 and alpha 46. The darkest spoke moves one step, 30 degrees, each frame, and
        // the frame number wraps every 12.
        const int age = ((frame % 12) - i + 12) % 12; // 0 is the head
        QColor colour = Blue;
        colour.setAlpha(255 - age * 19);
        p.setPen(QPen(colour, 1.7, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(30.0 * i);
        p.drawLine(QPointF(0, -3.6), QPointF(0, -6.6));
        p.restore();
    }
    p.end();
    return ToPixmap(std::move(image));
}

QPixmap BusyStrip(int side, qreal ratio)
{
    QImage strip = NewImage(QSizeF(12 * side, side), ratio);
    QPainter p(&strip);
    for (int frame = 0; frame < 12; ++frame)
        p.drawPixmap(QPointF(frame * side, 0), BusyFrame(frame, side, ratio));
    p.end();
    return ToPixmap(std::move(strip));
}

QImage DestinationIcon(TStoragePicture kind, qreal ratio)
{
    static constexpr std::array<TDrawFunction, 3> draws = { FtpSite, Clipboard, HardDrive };
    // The modulo keeps the index in 0 to 2; the order FtpSite, Clipboard, HardDrive matches
    // StorageSet.
    return RenderDrawing(draws[static_cast<std::size_t>(kind) % 3], 48, 32, ratio);
}

QPixmap SourcePicture(TSourcePicture source, qreal ratio)
{
    // Any source other than Ftp gets the hard drive picture.
    return ToPixmap(RenderDrawing(source == TSourcePicture::Ftp ? FtpSite : HardDrive, 48, 16, ratio));
}

QPixmap DeleteButtonPicture(TButtonState state, qreal ratio)
{
    // Index 0 is a grey cross with no disc, index 1 a white cross on red, and index 2 a white
    // cross on darker red shifted 0.6 units.
    static constexpr std::array<TDrawFunction, 3> draws = {
        [](QPainter& p) { DeleteMark(p, Qt::transparent, QColor(0x8a, 0x94, 0xa0), 0); },
        [](QPainter& p) { DeleteMark(p, Red, Qt::white, 0); },
        [](QPainter& p) { DeleteMark(p, Red.darker(125), Qt::white, 0.6); },
    };
    return ToPixmap(RenderDrawing(draws[static_cast<std::size_t>(state) % 3], 16, 16, ratio));
}

QImage CaptureTip(qreal ratio)
{
    const QSizeF size(493, 38);
    QImage image = NewImage(size, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(QColor(0x14, 0x1a, 0x24, 215));
    // The border is inset by half a unit so the 1-unit pen falls inside the image.
    p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 9, 9);

    // "Tip" then the three keys, each a key cap with its destination.
    const struct
    {
        QString key;
        QString label;
    } keys[] = { { QStringLiteral("1"), QStringLiteral("web") },
        { QStringLiteral("2"), QStringLiteral("clipboard") },
        { QStringLiteral("3"), QStringLiteral("disk") } };
    QFont font;
    font.setPixelSize(14);
    QFont bold = font;
    bold.setBold(true);
    const QString lead = QStringLiteral("Tip:");
    const QString intro = QStringLiteral("switch where it goes with");
    qreal x = 14;
    const QRectF line(0, 0, size.width(), size.height());
    // Each call draws its text at x and then moves x past it plus a 7-unit gap, so the pieces
    // follow one another left to right.
    const auto text = [&](const QString& s, const QFont& f, const QColor& c) {
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(x, 0, size.width() - x, size.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
        x += QFontMetricsF(f).horizontalAdvance(s) + 7;
    };
    text(lead, bold, QColor(0xff, 0xd2, 0x3f));
    text(intro, font, Qt::white);
    for (const auto& k : keys) {
        // Each key cap is 22 units square and vertically centred: in the 38-unit height its top is
        // at 8. x then moves 6 units past the cap for the label, and 4 more after it.
        const QRectF cap(x, line.center().y() - 11, 22, 22);
        p.setPen(QPen(QColor(255, 255, 255, 170), 1));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(cap, 4, 4);
        p.setFont(bold);
        p.setPen(Qt::white);
        p.drawText(cap, Qt::AlignCenter, k.key);
        x += cap.width() + 6;
        text(k.label, font, QColor(0xcf, 0xdb, 0xea));
        x += 4;
    }
    return image;
}
