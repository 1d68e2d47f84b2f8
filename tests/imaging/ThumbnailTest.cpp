/*
 * Checks thumbnail making. FitIntoBox sizes a picture into a 64-pixel box. WriteThumbnail reads a
 * source file, writes a JPEG thumbnail and returns the source's size, or an invalid size when it
 * writes nothing. The cases cover ordinary photos, writing over the source, unreadable and
 * truncated files, a picture too big to decode whole, and a header that declares more pixels than
 * the loader accepts.
 */
#include "imaging/Thumbnail.h"

#include "imaging/Image.h"

#include "Fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

TEST(FitIntoBox, LongerSideBecomesTheBox)
{
    struct Case
    {
        QSize in, out;
    };
    // The longer side becomes 64 and the other follows the ratio, rounded half to even and never
    // below one pixel: 10000x10 gives 0.064, kept as 1. Pictures already inside the box keep their
    // size.
    const Case cases[] = {
        { { 2000, 1000 }, { 64, 32 } },
        { { 50, 40 }, { 50, 40 } },
        { { 64, 64 }, { 64, 64 } },
        { { 1000, 2000 }, { 32, 64 } },
        { { 3840, 2160 }, { 64, 36 } },
        { { 10000, 10 }, { 64, 1 } },
        { { 200, 101 }, { 64, 32 } } /* 32.32 */,
        { { 128, 63 }, { 64, 32 } } /* 31.5 to even */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitIntoBox(c.in, 64), c.out) << c.in.width() << "x" << c.in.height();
}

TEST(WriteThumbnail, FitsJpegAndOtherPictures)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        QSize size;
        QSize thumb;
    };
    // The expected thumbnails follow FitIntoBox: 900 tall scales by 64/900, so 300 wide becomes
    // 21.3, stored as 21.
    const Case cases[] = {
        { "wide.jpg", { 2000, 1000 }, { 64, 32 } },
        { "small.png", { 50, 40 }, { 50, 40 } },
        { "tall.png", { 300, 900 }, { 21, 64 } },
        { "4k.jpg", { 3840, 2160 }, { 64, 36 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QString::fromLatin1(c.name));
        const QImage picture = PhotoLike(c.size.width(), c.size.height());
        ASSERT_TRUE(SaveImageFile(picture, source));
        const QString target
            = dir.filePath(QStringLiteral("thumb-") + QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        EXPECT_EQ(WriteThumbnail(source, target), c.size);
        const QImage thumb = LoadImageFile(target);
        EXPECT_EQ(thumb.size(), c.thumb);
        // The thumbnail shows the picture, not a blank: compare with a resampled original.
        const QImage expected = ResampleImage(picture, c.thumb);
        // JPEG loss keeps the two images apart, hence a bound rather than equality.
        EXPECT_LT(MaxChannelDifference(thumb, expected), 60);
    }
}

TEST(WriteThumbnail, SameFileAndUnreadableSources)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("self.jpg"));
    ASSERT_TRUE(SaveImageFile(PhotoLike(640, 480), path));
    // Source and target may be the same file: the returned size is the original's, and afterwards
    // the file holds the 64x48 thumbnail.
    EXPECT_EQ(WriteThumbnail(path, path), QSize(640, 480));
    EXPECT_EQ(LoadImageFile(path).size(), QSize(64, 48));

    const QString text = dir.filePath(QStringLiteral("text.png"));
    ASSERT_TRUE(WriteBytes(text, "not a picture"));
    const QString target = dir.filePath(QStringLiteral("none.jpg"));
    EXPECT_FALSE(WriteThumbnail(text, target).isValid());
    EXPECT_FALSE(WriteThumbnail(dir.filePath(QStringLiteral("missing.jpg")), target).isValid());
    EXPECT_FALSE(QFile::exists(target)) << "nothing is written for an unreadable source";

    // A JPEG cut short still gives a thumbnail of what could be decoded, or nothing.
    const QByteArray jpeg = EncodeJpegData(PhotoLike(800, 600), 80);
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    // Keeps only the first third of the encoded bytes.
    ASSERT_TRUE(WriteBytes(cut, jpeg.left(jpeg.size() / 3)));
    const QSize size = WriteThumbnail(cut, target);
    // Either outcome passes, but a thumbnail that is written must have the full picture's 64x48
    // size.
    if (size.isValid()) {
        EXPECT_EQ(LoadImageFile(target).size(), QSize(64, 48));
    }
}

} // namespace

namespace {

// A grey JPEG of any size, written row by row so the test never holds the whole picture.
bool WriteHugeJpeg(const QString& path, int width, int height)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One reused row holds each scanline, so memory stays one row wide even for 16000 columns.
    std::vector<JSAMPLE> row(static_cast<size_t>(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        // Dark on the left half, light on the right.
        std::fill(row.begin(), row.begin() + width / 2, JSAMPLE(40));
        std::fill(row.begin() + width / 2, row.end(), JSAMPLE(220));
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last compressed data into the stdio stream, so it must come before
    // fclose, whose result reports whether that data reached the file.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

TEST(WriteThumbnail, HugeJpegIsDecodedAtReducedScale)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(WriteHugeJpeg(source, 16000, 16000));
    const QString target = dir.filePath(QStringLiteral("thumb.jpg"));
    // The returned size is the source's full 16000x16000, even though the thumbnail is only 64x64.
    EXPECT_EQ(WriteThumbnail(source, target), QSize(16000, 16000));
    const QImage thumb = LoadImageFile(target);
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    // Column 10 lies in the dark half and column 54 in the light half; the tolerance of 6 allows
    // for JPEG loss.
    EXPECT_NEAR(qRed(thumb.pixel(10, 32)), 40, 6);
    EXPECT_NEAR(qRed(thumb.pixel(54, 32)), 220, 6);
}

// A small file that declares a picture beyond the pixel limit is refused by the thumbnail step
// from its header, as by the loader, before memory is spent on it.
TEST(WriteThumbnail, APictureBeyondThePixelLimitIsRefused)
{
    QTemporaryDir dir;
    QByteArray jpeg = EncodeJpegData(PhotoLike(16, 16), 80);
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // The marker is followed by a two-byte segment length and a one-byte sample precision, so
    // height starts five bytes after it and width seven. Each gets 65000 written high byte first.
    for (const qsizetype at : { frame + 5, frame + 7 }) { // height, then width: 65000 each
        jpeg[at] = char(65000 >> 8);
        jpeg[at + 1] = char(65000 & 0xFF);
    }
    const QString source = dir.filePath(QStringLiteral("declares-65000.jpg"));
    ASSERT_TRUE(WriteBytes(source, jpeg));
    const QString target = dir.filePath(QStringLiteral("thumb.jpg"));
    EXPECT_FALSE(WriteThumbnail(source, target).isValid());
    EXPECT_FALSE(QFile::exists(target));
    QString error;
    EXPECT_TRUE(LoadImageFile(source, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << qPrintable(error);
}

} // namespace
