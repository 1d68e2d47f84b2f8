#include "output/Clipboard.h"

#include "imaging/Image.h"
#include "output/ClipboardDocument.h"
#include "output/Watermark.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

const QString QtImage = QStringLiteral("application/x-qt-image");
const QString Png = QStringLiteral("image/png");
const QString Bmp = QStringLiteral("image/bmp");

// Encoders still running when the application ends are waited for (briefly), so none of them
// is cut off while the libraries it uses are being torn down.
std::atomic<int> RunningEncoders { 0 };

void WaitForEncoders()
{
    for (int waited = 0; RunningEncoders.load() > 0 && waited < 3000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Publish(TClipboardData* data)
{
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace

TClipboardData::~TClipboardData() = default;

void TClipboardData::setPicture(const QImage& image, bool prepareInBackground)
{
    m_picture = image;
    m_encoded.clear();
    m_png = {};
    if (prepareInBackground && !image.isNull()) {
        // A detached worker with its own copy of the picture: replacing the clipboard never waits
        // for an encoding nobody asked for.
        static std::once_flag registered;
        std::call_once(registered, [] { qAddPostRoutine(WaitForEncoders); });
        std::promise<QByteArray> promise;
        std::shared_future<QByteArray> png = promise.get_future().share();
        ++RunningEncoders;
        try {
            std::thread([image, promise = std::move(promise)]() mutable {
                QByteArray bytes;
                try {
                    bytes = EncodePngFast(image);
                } catch (const std::bad_alloc&) {
                    // Nothing to offer under image/png then; the other formats still work.
                }
                promise.set_value(bytes);
                --RunningEncoders;
            }).detach();
            m_png = png;
        } catch (const std::system_error&) {
            --RunningEncoders; // no thread to be had: the PNG is made when it is asked for
        }
    }
}

void TClipboardData::setBuffer(const QString& format, const QByteArray& bytes)
{
    m_buffers[format] = bytes;
}

QStringList TClipboardData::formats() const
{
    QStringList list;
    if (!m_picture.isNull())
        list << QtImage << Png << Bmp;
    for (const auto& [format, bytes] : m_buffers)
        list << format;
    return list;
}

bool TClipboardData::hasFormat(const QString& format) const
{
    return formats().contains(format);
}

QVariant TClipboardData::retrieveData(const QString& format, QMetaType type) const
{
    if (!m_picture.isNull()) {
        if (format == QtImage)
            return m_picture;
        if (format == Png || format == Bmp) {
            auto cached = m_encoded.find(format);
            if (cached != m_encoded.end())
                return cached->second;
            // Another program is waiting and the window thread serves it: Qt's own PNG writer
            // needs seconds for a large capture, ours a small fraction of that.
            QByteArray bytes;
            if (format == Png) {
                bytes = m_png.valid() ? m_png.get() : EncodePngFast(m_picture);
            } else {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter(&buffer, "bmp").write(m_picture);
            }
            m_encoded[format] = bytes;
            return bytes;
        }
    }
    const auto found = m_buffers.find(format);
    if (found != m_buffers.end())
        return found->second;
    return QMimeData::retrieveData(format, type);
}

QImage PrepareClipboardImage(const QImage& bitmap, const TWatermarkInfo& watermark, const TScale& scale)
{
    QImage image = bitmap;
    ApplyWatermark(image, watermark);
    if (NeedsScaling(image.width(), image.height(), scale)) {
        // A result too large to make leaves the picture at its own size rather than losing it.
        QImage scaled = ScaleImage(image, scale);
        if (!scaled.isNull())
            image = scaled;
    }
    return image;
}

void CopyBitmapToClipboard(const QImage& bitmap)
{
    auto* data = new TClipboardData;
    data->setPicture(bitmap);
    Publish(data);
}

bool CopyImageFileToClipboard(const QString& path)
{
    const QImage image = LoadImageFile(path);
    if (image.isNull() || image.width() == 0)
        return false;
    auto* data = new TClipboardData;
    data->setPicture(image);
    SetClipboardBuffer(*data, QStringLiteral("text/plain"), path.toUtf8());
    // File managers paste the file itself from this list.
    SetClipboardBuffer(
        *data, QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    Publish(data);
    return true;
}

bool CopyLink(const QString& url)
{
    if (url.isEmpty())
        return false;
    SetClipboardHtml(LinkFragment(url), url);
    return true;
}

void SetClipboardHtml(const QByteArray& fragment, const QString& text)
{
    const QByteArray document = BuildHtmlFormatDocument(fragment);
    auto* data = new TClipboardData;
    SetClipboardBuffer(*data, QStringLiteral("text/plain"), text.toUtf8());
    SetClipboardBuffer(*data, QStringLiteral("text/html"), HtmlFromHtmlFormatDocument(document));
    SetClipboardBuffer(*data, QStringLiteral("HTML Format"), document);
    Publish(data);
}

void SetClipboardBuffer(TClipboardData& data, const QString& format, const QByteArray& bytes)
{
    data.setBuffer(format, bytes);
}
