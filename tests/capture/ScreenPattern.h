#pragma once

// A known picture on the root window of a test's X server, and screenshots of that screen.

#include "XSession.h"

#include <QImage>
#include <QTemporaryDir>

// Every pixel differs from its neighbours (sharp), or a gentle gradient that a JPEG keeps
// nearly unchanged (smooth).
inline QImage ShowPattern(const XSession& session, QSize size, bool smooth)
{
    QImage pattern(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            pattern.setPixel(x, y,
                smooth ? qRgb(x * 255 / size.width(), y * 255 / size.height(),
                    (x + y) * 255 / (size.width() + size.height()))
                       : qRgb((x * 7 + y) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pattern.png"));
    pattern.save(path);
    // display sets the root window's picture and reports failure even when it worked.
    session.run(QStringLiteral("display"), { QStringLiteral("-window"), QStringLiteral("root"), path });
    return pattern;
}

// The whole screen as the X server has it now; kept at path when one is given.
inline QImage ScreenShot(const XSession& session, const QString& path = {})
{
    QTemporaryDir dir;
    const QString file = path.isEmpty() ? dir.filePath(QStringLiteral("shot.png")) : path;
    session.run(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), file });
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}
