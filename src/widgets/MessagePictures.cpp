// The 18 pictures of the message kinds, drawn in a box of 48 units.
#include "widgets/DrawnIcon.h"
#include "widgets/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>

using namespace Look;

namespace {

// The common round badge area, inset 5 units on every side of the 48-unit box, so it spans 5 to
// 43.
const QRectF Disc(5, 5, 38, 38);

void Warning(QPainter& p)
{
    QPainterPath triangle;
    triangle.moveTo(24, 5);
    triangle.lineTo(44, 41);
    triangle.lineTo(4, 41);
    triangle.closeSubpath();
    QPen pen = Rim(Amber, 2);
    p.setPen(pen);
    // The triangle passes its own bounding rectangle to Shade, so the fill is fitted to the
    // triangle's extent and not to the whole 48-unit box.
    p.setBrush(Shade(QColor(0xff, 0xc8, 0x2e), triangle.boundingRect()));
    p.drawPath(triangle);
    Glyph(p, QRectF(14, 15, 20, 24), QStringLiteral("!"), 22, QColor(0x3d, 0x2c, 0x00));
}

void Error(QPainter& p)
{
    // The cross runs corner to corner across a 14-unit square centred on 24,24, which keeps the
    // round caps of the 5-wide pen well inside the badge.
    Badge(p, Disc, Red);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(31, 31));
    p.drawLine(QPointF(31, 17), QPointF(17, 31));
}

void Information(QPainter& p)
{
    Badge(p, Disc, Blue);
    Glyph(p, QRectF(14, 10, 20, 28), QStringLiteral("i"), 24);
}

void Confirmation(QPainter& p)
{
    // A speech bubble holding a question mark.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 6, 40, 30), 10, 10);
    QPainterPath tail;
    tail.moveTo(14, 33);
    tail.lineTo(10, 44);
    tail.lineTo(24, 34);
    tail.closeSubpath();
    // The tail overlaps the bubble's lower edge, and united turns the two into one outline, so the
    // rim is stroked once around the whole shape with no seam where they meet.
    bubble = bubble.united(tail);
    p.setPen(Rim(Blue));
    p.setBrush(Shade(Blue, bubble.boundingRect()));
    p.drawPath(bubble);
    Glyph(p, QRectF(14, 8, 20, 26), QStringLiteral("?"), 22);
}

// A program window: title bar, body, three title buttons. Shared by several pictures.
void Window(QPainter& p, const QRectF& r, const QColor& title)
{
    p.setPen(Rim(Slate, 1.5));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 3, 3);
    QPainterPath bar;
    // The bar is a rounded rectangle 9 units tall with a plain 4-unit rectangle over its lower
    // half, which squares off the bottom corners; simplified merges the two into one shape so no
    // inner edge shows.
    bar.addRoundedRect(QRectF(r.left(), r.top(), r.width(), 9), 3, 3);
    bar.addRect(QRectF(r.left(), r.top() + 5, r.width(), 4));
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(title, QRectF(r.left(), r.top(), r.width(), 9)));
    p.drawPath(bar.simplified());
    p.setBrush(QColor(255, 255, 255, 200));
    // Three title buttons, right to left, at 5, 10 and 15 units in from the right edge and centred
    // in the 9-unit bar.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(r.right() - 5 - i * 5, r.top() + 4.5), 1.6, 1.6);
    // The frame is stroked again after the bar so that the title fill does not cover the rim at
    // the top.
    p.setPen(Rim(Slate, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 3, 3);
}

void Application(QPainter& p)
{
    Window(p, QRectF(5, 8, 38, 32), Blue);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd5, 0xe3, 0xf7));
    p.drawRect(QRectF(10, 22, 12, 13));
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(25, 22 + i * 5, 13, 2.5), 1, 1);
}

void Critical(QPainter& p)
{
    QPolygonF octagon;
    // Vertices start at 22.5 degrees and step by 45, so the octagon has flat edges at top, bottom
    // and sides. With radius 20 the flat sides fall at about 24 ± 18.5.
    for (int i = 0; i < 8; ++i) {
        const qreal angle = qDegreesToRadians(22.5 + 45.0 * i);
        octagon << QPointF(24 + 20 * std::cos(angle), 24 + 20 * std::sin(angle));
    }
    p.setPen(Rim(Red, 2));
    p.setBrush(Shade(Red, octagon.boundingRect()));
    p.drawPolygon(octagon);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.setBrush(Qt::NoBrush);
    QTransform inner;
    // This maps each point p to 24 + 0.84 × (p − 24), shrinking the octagon about its centre; a
    // vertex at radius 20 moves to radius 16.8, giving an inner white line parallel to the rim.
    inner.translate(24, 24).scale(0.84, 0.84).translate(-24, -24);
    p.drawPolygon(inner.map(octagon));
    Glyph(p, QRectF(14, 12, 20, 24), QStringLiteral("!"), 22);
}

void Cancel(QPainter& p)
{
    // A "no entry" circle with a slash.
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawEllipse(Disc);
    QPen ring(Red, 6);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // Inset by 3, half the pen width of 6, so the stroked ring stays inside Disc.
    p.drawEllipse(Disc.adjusted(3, 3, -3, -3));
    // The flat cap is set only after the ring is drawn, so it affects just the slash, whose ends
    // stop at its endpoints.
    ring.setCapStyle(Qt::FlatCap);
    p.setPen(ring);
    p.drawLine(QPointF(14, 14), QPointF(34, 34));
}

void Help(QPainter& p)
{
    // A lifebuoy: a white ring with four red bands.
    const QRectF outer(5, 5, 38, 38);
    const QRectF inner(15, 15, 18, 18);
    QPainterPath ring;
    ring.addEllipse(outer);
    // With the default odd-even fill of QPainterPath, the inner ellipse leaves a hole, so only the
    // ring is filled.
    ring.addEllipse(inner);
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Paper);
    p.drawPath(ring);
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(Red, outer));
    for (int i = 0; i < 4; ++i) {
        QPainterPath band;
        band.moveTo(24, 24);
        // Each band is a 50-degree wedge from the centre; the start angles 20, 110, 200 and 290
        // spread the four bands evenly, with 40 degrees of white between them.
        band.arcTo(outer, 20 + 90 * i, 50);
        band.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(inner);
        // The wedge reaches the centre, so the inner circle is cut away from each band to keep the
        // red on the ring alone.
        p.drawPath(band.subtracted(hole));
    }
}

void Security(QPainter& p)
{
    QPainterPath shield;
    shield.moveTo(24, 4);
    // Four cubic curves trace the shield clockwise from the top notch at 24,4 to the point at
    // 24,45 and back, with the two halves mirrored about x = 24.
    shield.cubicTo(30, 8, 36, 9, 42, 9);
    shield.cubicTo(42, 28, 36, 38, 24, 45);
    shield.cubicTo(12, 38, 6, 28, 6, 9);
    shield.cubicTo(12, 9, 18, 8, 24, 4);
    p.setPen(Rim(Navy, 2));
    p.setBrush(Shade(Blue, shield.boundingRect()));
    p.drawPath(shield);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(15, 24), QPointF(22, 31), QPointF(33, 17) }));
}

void Find(QPainter& p)
{
    // The handle is drawn before the lens, so the lens covers the handle's inner end.
    p.setPen(QPen(Slate.darker(120), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 30), QPointF(41, 41));
    QRadialGradient glass(QPointF(17, 16), 16);
    glass.setColorAt(0, QColor(0xee, 0xf6, 0xff));
    glass.setColorAt(1, QColor(0xa9, 0xcd, 0xf5));
    p.setPen(QPen(Slate, 4));
    p.setBrush(glass);
    p.drawEllipse(QRectF(6, 5, 26, 26));
    p.setPen(QPen(QColor(255, 255, 255, 210), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree; this draws a highlight from 100 to 170 degrees,
    // on the upper left of the glass.
    p.drawArc(QRectF(11, 10, 16, 16), 100 * 16, 70 * 16);
}

void Save(QPainter& p)
{
    // A diskette: body, metal shutter, white label.
    QPainterPath body;
    body.moveTo(6, 9);
    // Three corners are rounded with quadratic curves, while the top right is cut by a straight
    // 6-unit diagonal.
    body.quadTo(6, 6, 9, 6);
    body.lineTo(36, 6);
    body.lineTo(42, 12);
    body.lineTo(42, 39);
    body.quadTo(42, 42, 39, 42);
    body.lineTo(9, 42);
    body.quadTo(6, 42, 6, 39);
    body.closeSubpath();
    p.setPen(Rim(Navy, 1.5));
    p.setBrush(Shade(Blue, body.boundingRect()));
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xdf, 0xe4, 0xea));
    p.drawRoundedRect(QRectF(13, 6.8, 19, 11), 1, 1);
    p.setBrush(Slate);
    p.drawRect(QRectF(25, 9, 4, 7));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(11, 25, 26, 15), 2, 2);
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    p.drawRect(QRectF(14, 30, 20, 1.6));
    p.drawRect(QRectF(14, 34, 14, 1.6));
}

void Install(QPainter& p)
{
    // A parcel with a green arrow going in.
    const QColor cardboard(0xc8, 0x93, 0x5a);
    QPainterPath box;
    box.addRoundedRect(QRectF(6, 20, 36, 23), 2, 2);
    p.setPen(Rim(cardboard, 1.5));
    p.setBrush(Shade(cardboard, box.boundingRect()));
    p.drawPath(box);
    p.setPen(Qt::NoPen);
    p.setBrush(cardboard.darker(115));
    // The flap is inset by 0.8 so its fill stays inside the box's rim.
    p.drawRect(QRectF(6.8, 20.8, 34.4, 5));
    p.setBrush(QColor(0xe9, 0xd8, 0xb8));
    p.drawRect(QRectF(21, 26, 6, 16));
    QPainterPath arrow;
    arrow.moveTo(20, 3);
    arrow.lineTo(28, 3);
    arrow.lineTo(28, 13);
    arrow.lineTo(34, 13);
    // The arrow's point at y 24 lies below the box's top edge at 20, so it reads as going into the
    // box.
    arrow.lineTo(24, 24);
    arrow.lineTo(14, 13);
    arrow.lineTo(20, 13);
    arrow.closeSubpath();
    p.setPen(Rim(Green, 1.5));
    p.setBrush(Shade(Green, arrow.boundingRect()));
    p.drawPath(arrow);
}

void Network(QPainter& p)
{
    Badge(p, Disc, QColor(0x2a, 0x8f, 0xd6));
    // Meridians and parallels.
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(16, 5.5, 16, 37));
    p.drawLine(QPointF(24, 6), QPointF(24, 42));
    p.drawLine(QPointF(6, 24), QPointF(42, 24));
    // Two arcs of 140 degrees, one above and one below the equator, stand for parallels; the
    // angles are in sixteenths of a degree.
    p.drawArc(QRectF(8, 13, 32, 12), 20 * 16, 140 * 16);
    p.drawArc(QRectF(8, 23, 32, 12), 200 * 16, 140 * 16);
}

void Printer(QPainter& p)
{
    p.setPen(Rim(Slate, 1.2));
    p.setBrush(Paper);
    p.drawRect(QRectF(14, 4, 20, 16)); // the sheet going in
    p.setBrush(Shade(QColor(0x8a, 0x94, 0xa0), QRectF(5, 16, 38, 18)));
    p.drawRoundedRect(QRectF(5, 16, 38, 18), 4, 4);
    p.setBrush(Paper);
    p.drawRect(QRectF(13, 29, 22, 15)); // the printed sheet
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xcf, 0xd8));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(16, 33 + i * 3.2, i == 2 ? 10 : 16, 1.4));
    p.setBrush(Green);
    p.drawEllipse(QPointF(37, 22), 1.8, 1.8);
}

void Favourite(QPainter& p)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // The star alternates an outer radius of 21 on even points with an inner radius of 9 on
        // odd points. Starting at −90 degrees puts the first tip straight up. The centre at y 25.5
        // puts that tip at 4.5 and the two lower tips near 42.5.
        const qreal radius = i % 2 ? 9 : 21;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        star << QPointF(24 + radius * std::cos(angle), 25.5 + radius * std::sin(angle));
    }
    p.setPen(Rim(Amber, 1.8));
    p.setBrush(Shade(QColor(0xff, 0xcc, 0x33), star.boundingRect()));
    p.drawPolygon(star);
}

void Schedule(QPainter& p)
{
    Badge(p, Disc, Blue);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawEllipse(Disc.adjusted(5, 5, -5, -5));
    p.setPen(QPen(Slate, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const qreal angle = qDegreesToRadians(30.0 * i);
        // Every third tick, at 0, 90, 180 and 270 degrees, starts at radius 10 and is longer than
        // the others, which start at 11.5. All ticks end at radius 13.
        const qreal inner = i % 3 ? 11.5 : 10;
        p.drawLine(QPointF(24 + inner * std::cos(angle), 24 + inner * std::sin(angle)),
            QPointF(24 + 13 * std::cos(angle), 24 + 13 * std::sin(angle)));
    }
    p.setPen(QPen(Navy, 3, Qt::SolidLine, Qt::RoundCap));
    // The thick hand points straight up to 12; the thin red hand points down and to the right.
    p.drawLine(QPointF(24, 24), QPointF(24, 15));
    p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(31, 28));
}

void Input(QPainter& p)
{
    // A text box with a caret, and a pencil.
    p.setPen(Rim(Slate, 1.5));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(4, 14, 40, 20), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9a, 0xa5, 0xb1));
    p.drawRoundedRect(QRectF(9, 22, 14, 4), 1.5, 1.5);
    p.setBrush(Blue);
    p.drawRect(QRectF(25, 19, 2, 10));
    // The pencil is drawn in its own coordinates, with its tip at 0,6 and its body going up. save
    // and restore keep the move and the −45 degree turn from reaching anything drawn afterwards.
    p.save();
    p.translate(36, 30);
    p.rotate(-45);
    p.setPen(Rim(Amber, 1.2));
    p.setBrush(Shade(QColor(0xff, 0xc8, 0x2e), QRectF(-4, -16, 8, 20)));
    p.drawRect(QRectF(-3.5, -17, 7, 17));
    p.setBrush(QColor(0xf3, 0xd9, 0xb1));
    p.drawPolygon(QPolygonF({ QPointF(-3.5, 0), QPointF(3.5, 0), QPointF(0, 6) }));
    p.setBrush(Red);
    p.drawRect(QRectF(-3.5, -21, 7, 4));
    p.restore();
}

void Trash(QPainter& p)
{
    const QColor metal(0x8a, 0x94, 0xa0);
    QPainterPath bin;
    bin.moveTo(10, 14);
    bin.lineTo(38, 14);
    bin.lineTo(35, 43);
    bin.lineTo(13, 43);
    bin.closeSubpath();
    p.setPen(Rim(metal, 1.5));
    p.setBrush(Shade(metal, bin.boundingRect()));
    p.drawPath(bin);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2, Qt::SolidLine, Qt::RoundCap));
    // Three white ridges down the bin, 6 units apart.
    for (qreal x : { 18.0, 24.0, 30.0 })
        p.drawLine(QPointF(x, 19), QPointF(x, 38));
    p.setPen(Rim(metal, 1.5));
    // The lid is drawn after the body so it covers the body's top edge, and the handle above it is
    // only outlined.
    p.setBrush(Shade(metal, QRectF(6, 8, 36, 6)));
    p.drawRoundedRect(QRectF(6, 8, 36, 6), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(19, 4, 10, 5), 2, 2);
}

// Pairs a theme icon name with the drawing that is used when that name is missing or null.
struct TKind
{
    const char* themeName;
    TDrawFunction draw;
};

// Critical has no standard icon of its own that differs from Error, so it is always ours.
const std::array<TKind, 18> Kinds = { {
    { "dialog-warning", Warning },
    { "dialog-error", Error },
    { "dialog-information", Information },
    { "dialog-question", Confirmation },
    { "application-x-executable", Application },
    { nullptr, Critical },
    { "process-stop", Cancel },
    { "help-browser", Help },
    { "security-high", Security },
    { "edit-find", Find },
    { "document-save", Save },
    { "system-software-install", Install },
    { "network-workgroup", Network },
    { "printer", Printer },
    { "emblem-favorite", Favourite },
    { "x-office-calendar", Schedule },
    { "accessories-text-editor", Input },
    { "user-trash", Trash },
} };

} // namespace

QIcon MessagePicture(int kind)
{
    // An index outside 0 to 17, such as −1 or 18, falls back to entry 4, the Application picture.
    const TKind& entry = kind >= 0 && kind < static_cast<int>(Kinds.size()) ? Kinds[kind] : Kinds[4];
    // An entry with no theme name goes straight to DrawnIcon; all the others go through ThemedIcon
    // with their drawing.
    return entry.themeName ? ThemedIcon(entry.themeName, entry.draw) : DrawnIcon(entry.draw);
}
