/*
 * Draws the program icon in code at several sizes and gathers them into one icon.
 */
#include "shell/TrayPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(int size)
{
    QPixmap pixmap(size, size);
    // The transparent fill lets only the drawn shapes show.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in a 32 by 32 design space. At 16 pixels the scale is 0.5, so the frame at 3,3 sized
    // 26 by 21 lands at 1.5,1.5 sized 13 by 10.5.
    painter.scale(size / 32.0, size / 32.0);

    // The frame: white border, sky, a sun and a hill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
    painter.drawRoundedRect(QRectF(3, 3, 26, 21), 3, 3);
    painter.setBrush(QColor(0x8e, 0xd1, 0xfc));
    painter.drawRect(QRectF(6, 6, 20, 15));
    painter.setBrush(QColor(0xff, 0xd2, 0x3f));
    painter.drawEllipse(QPointF(21, 10), 2.5, 2.5);
    QPainterPath hill;
    hill.moveTo(6, 21);
    hill.lineTo(12, 13);
    hill.lineTo(17, 18);
    hill.lineTo(20, 15);
    hill.lineTo(26, 21);
    hill.closeSubpath();
    painter.setBrush(QColor(0x2e, 0x9e, 0x4f));
    painter.drawPath(hill);

    // The shelf under it.
    painter.setBrush(QColor(0x8b, 0x5a, 0x2b));
    painter.drawRoundedRect(QRectF(1, 25, 30, 4), 1.5, 1.5);
    return pixmap;
}

} // namespace

QIcon PixshelfIcon()
{
    QIcon icon;
    // Several sizes let the icon use a drawn size rather than stretch a single one.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(Draw(size));
    return icon;
}
