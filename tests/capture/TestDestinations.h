#pragma once

#include "capture/SnapGrabber.h"

#include <QPainter>

// Three destinations like the window's for as long as the object lives, each icon a disc of one
// plain colour so it shows in pictures.
struct TestDestinations
{
    TestDestinations()
    {
        TCaptureDestinations list;
        const std::pair<const char*, QColor> entries[] = { { "web | ", QColor(0, 160, 0) },
            { "clipboard | ", QColor(160, 0, 160) }, { "disk | ", QColor(200, 120, 0) } };
        for (const auto& [prefix, colour] : entries) {
            QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(4, 4, 24, 24));
            painter.end();
            list.push_back({ icon, QString::fromLatin1(prefix) });
        }
        SetDestinations(std::move(list));
    }
    ~TestDestinations() { SetDestinations({}); }
};
