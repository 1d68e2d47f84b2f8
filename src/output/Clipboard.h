#pragma once

#include "output/Scale.h"
#include "output/WatermarkInfo.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <map>

// What the program puts on the clipboard. Pictures are encoded only when another program asks
// for them, with encoders chosen for speed, so a paste of a 4K capture does not stall the window.
class TClipboardData : public QMimeData
{
public:
    void setPicture(const QImage& image);
    QImage picture() const { return m_picture; }
    // Raw bytes offered under format (a MIME type or a target name such as "HTML Format").
    void setBuffer(const QString& format, const QByteArray& bytes);

    QStringList formats() const override;
    bool hasFormat(const QString& format) const override;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override;

private:
    QImage m_picture;
    std::map<QString, QByteArray> m_buffers;
    mutable std::map<QString, QByteArray> m_encoded;
};

// The clipboard destination's picture: the watermark stamped on (when enabled) and the scale rule
// applied. Without watermark and scaling the pixels are the capture's, unchanged.
QImage PrepareClipboardImage(const QImage& bitmap, const TWatermarkInfo& watermark,
                             const TScale& scale);

// Puts the picture on the clipboard.
void CopyBitmapToClipboard(const QImage& bitmap);

// Puts the picture of an image file with its path (as text and as a file URI) on the clipboard.
// False, with the clipboard untouched, when the file is missing or not a picture.
bool CopyImageFileToClipboard(const QString& path);

// Puts a web address on the clipboard as text and as an HTML picture of it. False, with the
// clipboard untouched, for an empty address.
bool CopyLink(const QString& url);

// Replaces the clipboard with text and the HTML document of fragment (text/html and
// "HTML Format").
void SetClipboardHtml(const QByteArray& fragment, const QString& text);

// Adds bytes under format to data that is about to go on the clipboard.
void SetClipboardBuffer(TClipboardData& data, const QString& format, const QByteArray& bytes);
