#pragma once

// Screenshots kept as test artefacts: build-test/artifacts/<test>/x<scale factor>/<name>.png.
// The scale factor is the one the test runs with (QT_SCALE_FACTOR, 1 when unset).

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

inline QString ScaleFactorName()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return QStringLiteral("x") + (factor.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(factor));
}

inline QString ArtifactPath(const QString& test, const QString& name)
{
    const QString dir
        = QStringLiteral(PIXSHELF_BINARY_DIR "/artifacts/") + test + QLatin1Char('/') + ScaleFactorName();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Saves the widget as it is drawn now, at its device-pixel ratio; returns whether it was written.
inline bool SaveShot(QWidget& widget, const QString& test, const QString& name)
{
    return widget.grab().save(ArtifactPath(test, name));
}

inline bool SaveShot(const QImage& image, const QString& test, const QString& name)
{
    return image.save(ArtifactPath(test, name));
}
