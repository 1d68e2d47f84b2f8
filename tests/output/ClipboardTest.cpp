/*
 * Checks what other programs read from the clipboard after CopyBitmapToClipboard,
 * CopyImageFileToClipboard and CopyLink, using xclip as the reader for each target. A refused copy
 * leaves the earlier content in place, so later reads still see it. PrepareClipboardImage is
 * checked separately, for watermarking and scaling of the picture before it is copied.
 */
#include "output/Clipboard.h"

#include "imaging/Image.h"
#include "output/ClipboardDocument.h"

#include "../imaging/Fixtures.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Reads the clipboard the way another program does. This process owns the selection and must
// keep serving it, so the event loop runs while xclip reads.
QByteArray ReadClipboard(const QString& target, int* exitCode = nullptr)
{
    QProcess xclip;
    QEventLoop loop;
    QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&xclip, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The 20 s timer ends the wait if xclip neither finishes nor fails. The process is then killed
    // so it does not outlive the test.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
            QStringLiteral("-o") });
    loop.exec();
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
    }
    if (exitCode)
        *exitCode = xclip.exitCode();
    return xclip.readAllStandardOutput();
}

QStringList Targets()
{
    // Asks for the TARGETS list, one target name per line, and drops empty lines.
    return QString::fromLatin1(ReadClipboard(QStringLiteral("TARGETS")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage Decode(const QByteArray& bytes, const char* format)
{
    QImage image;
    // An empty image comes back when the bytes do not decode as the named format.
    image.loadFromData(bytes, format);
    return image;
}

TEST(Clipboard, BitmapIsServedAsPngAndBmp)
{
    const QImage capture = PhotoLike(301, 157);
    CopyBitmapToClipboard(capture);
    const QStringList targets = Targets();
    EXPECT_TRUE(targets.contains(QStringLiteral("image/png"))) << qPrintable(targets.join(QLatin1Char(' ')));
    EXPECT_TRUE(targets.contains(QStringLiteral("image/bmp")));
    // Both formats must be lossless: a channel difference of 0 from the capture.
    EXPECT_EQ(MaxChannelDifference(Decode(ReadClipboard(QStringLiteral("image/png")), "PNG"), capture), 0);
    EXPECT_EQ(MaxChannelDifference(Decode(ReadClipboard(QStringLiteral("image/bmp")), "BMP"), capture), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), capture.size());
}

TEST(Clipboard, ImageFileWithItsPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("my capture \u00e9.png"));
    const QImage picture = PhotoLike(120, 80);
    ASSERT_TRUE(SaveImageFile(picture, path));
    ASSERT_TRUE(CopyImageFileToClipboard(path));

    // The path holds a space and a non-ASCII letter, so the text targets must carry UTF-8 and the
    // URI list its percent-encoded form ended by CRLF.
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("UTF8_STRING"))), path);
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("text/plain"))), path);
    EXPECT_EQ(ReadClipboard(QStringLiteral("text/uri-list")), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
    EXPECT_EQ(MaxChannelDifference(Decode(ReadClipboard(QStringLiteral("image/png")), "PNG"), picture), 0);

    // An unreadable file leaves what is there alone.
    const QString text = dir.filePath(QStringLiteral("text.png"));
    ASSERT_TRUE(WriteBytes(text, "not a picture"));
    EXPECT_FALSE(CopyImageFileToClipboard(text));
    EXPECT_FALSE(CopyImageFileToClipboard(dir.filePath(QStringLiteral("missing.png"))));
    // After both refusals the clipboard still offers the first file's path.
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("UTF8_STRING"))), path);
}

TEST(Clipboard, LinkAsTextHtmlAndHtmlFormat)
{
    const QString url = QStringLiteral("http://example.com/abcdefg.jpg");
    ASSERT_TRUE(CopyLink(url));
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("UTF8_STRING"))), url);
    const QByteArray document = ReadClipboard(QStringLiteral("HTML Format"));
    EXPECT_EQ(document, BuildHtmlFormatDocument(LinkFragment(url)));
    EXPECT_TRUE(document.startsWith("Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000251\r\n"
                                    "StartFragment:00000111\r\nEndFragment:00000215\r\n"));
    // text/html serves the same document without its 97-byte header, starting at <html>.
    EXPECT_EQ(ReadClipboard(QStringLiteral("text/html")), document.mid(97));

    // An empty link is refused, and the URL copied before stays.
    EXPECT_FALSE(CopyLink(QString()));
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("UTF8_STRING"))), url);

    const QString quoted = QStringLiteral("http://h/a\"b.jpg");
    ASSERT_TRUE(CopyLink(quoted));
    EXPECT_TRUE(ReadClipboard(QStringLiteral("text/html")).contains("src=\"http://h/a&quot;b.jpg\""));
    EXPECT_EQ(QString::fromUtf8(ReadClipboard(QStringLiteral("UTF8_STRING"))), quoted);
}

TEST(Clipboard, ReplacedWhileThePictureIsStillBeingEncoded)
{
    QImage big(2000, 1200, QImage::Format_RGB32);
    big.fill(qRgb(1, 2, 3));
    // Three large bitmaps are copied back to back and then replaced by a link; image/png must not
    // reappear among the targets afterwards.
    for (int i = 0; i < 3; ++i)
        CopyBitmapToClipboard(big);
    ASSERT_TRUE(CopyLink(QStringLiteral("http://h/x.jpg")));
    EXPECT_EQ(ReadClipboard(QStringLiteral("UTF8_STRING")), "http://h/x.jpg");
    EXPECT_FALSE(Targets().contains(QStringLiteral("image/png")));
}

TEST(Clipboard, DestinationImageSteps)
{
    const QImage capture = PhotoLike(200, 100);
    TWatermarkInfo none;
    const QImage plain = PrepareClipboardImage(capture, none, { scNone, 0 });
    // With no watermark and scNone the same image comes back, so equal cache keys show that no
    // copy was made.
    EXPECT_EQ(plain.cacheKey(), capture.cacheKey()) << "the frozen pixels, unchanged";

    TWatermarkInfo mark;
    mark.Enabled = true;
    mark.Bitmap = QImage(10, 10, QImage::Format_ARGB32);
    mark.Bitmap.fill(qRgb(0, 255, 0));
    const QImage stamped = PrepareClipboardImage(capture, mark, { scPercent, 50 });
    EXPECT_EQ(stamped.size(), QSize(100, 50));
    // The 10x10 green mark ends up inside the 100x50 result at (1,1), and the capture itself is
    // left unchanged.
    EXPECT_GT(qGreen(stamped.pixel(1, 1)), 200) << "watermark first, then scaled with the capture";
    EXPECT_EQ(capture, PhotoLike(200, 100));

    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::gray);
    // 9999 % of 4000x3000 is not produced; the picture keeps its size instead.
    EXPECT_EQ(PrepareClipboardImage(big, none, { scPercent, 9999 }).size(), big.size());
}

} // namespace
