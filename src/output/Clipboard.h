#pragma once

#include "output/Scale.h"
#include "output/WatermarkInfo.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <future>
#include <map>

// What the program puts on the clipboard. Pictures are encoded with encoders chosen for speed,
// and the PNG most programs ask for is prepared on a worker thread as soon as the picture is
// set, so a paste of a 4K capture does not stall the window thread.
class TClipboardData : public QMimeData
{
public:
    ~TClipboardData() override;
    void setPicture(const QImage& image, bool prepareInBackground = true);
    QImage picture() const { return m_picture; }
    // Raw bytes offered under format (a MIME type or a target name such as "HTML Format").
    void setBuffer(const QString& format, const QByteArray& bytes);

    QStringList formats() const override;
    bool hasFormat(const QString& format) const override;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override;

private:
    QImage m_picture;
    std::shared_future<QByteArray> m_png;
    std::map<QString, QByteArray> m_buffers;
    mutable std::map<QString, QByteArray> m_encoded;
};

// The clipboard destination's picture: the watermark stamped on (when enabled) and the scale rule
// applied. Without watermark and scaling the pixels are the capture's, unchanged; a scaled size
// too large to make keeps the capture's own size.
QImage PrepareClipboardImage(const QImage& bitmap, const TWatermarkInfo& watermark, const TScale& scale);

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
