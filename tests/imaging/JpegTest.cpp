/*
 * Tests JPEG encoding and reduced decoding. EncodeJpegData is checked for quality, for the EXIF
 * user comment it embeds, and for output it can assemble from two separately encoded parts. The
 * comment is read back three ways: by the exiftool and exif command-line programs, which must be
 * installed, and by libexif directly with its repairs turned off. Two-part output is compared
 * pixel for pixel with TurboJPEG's one-piece encode of the same picture. DecodeJpegScaled is
 * checked for its choice of reduced size and its handling of damaged data.
 */
#include "imaging/Image.h"

#include "Fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include <memory>
#include <thread>

namespace {

// The user comment as libexif reads it from a JPEG: format and raw bytes.
struct ExifComment
{
    // found stays false when the data has no user comment in the EXIF directory.
    bool found = false;
    int format = 0;
    QByteArray bytes;
};

ExifComment ReadWithLibexif(const QByteArray& jpeg)
{
    ExifComment result;
    // libexif "repairs" what it loads by default (it would retype the comment); read it as stored.
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new(), &exif_data_unref);
    if (!data)
        return result;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(
        data.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()), unsigned(jpeg.size()));
    // Looks only in the EXIF sub-directory, where the user comment tag belongs.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_USER_COMMENT);
    if (!entry)
        return result;
    result.found = true;
    result.format = entry->format;
    result.bytes = QByteArray(reinterpret_cast<const char*>(entry->data), int(entry->size));
    return result;
}

// Mean absolute difference per channel, for lossy round trips.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    // b must be at least as large as a. The caller asserts equal sizes first.
    return sum / (3.0 * a.width() * a.height());
}

TEST(EncodeJpegData, PixelsSurviveAtTheGivenQuality)
{
    const QImage photo = PhotoLike(320, 240);
    const QByteArray good = EncodeJpegData(photo, 95);
    const QByteArray poor = EncodeJpegData(photo, 10);
    ASSERT_FALSE(good.isEmpty());
    // Lower quality must give fewer bytes.
    EXPECT_LT(poor.size(), good.size());
    QImage back;
    ASSERT_TRUE(back.loadFromData(good, "JPEG"));
    ASSERT_EQ(back.size(), photo.size());
    // At quality 95 the mean error must stay under 3 levels per channel.
    EXPECT_LT(MeanDifference(back, photo), 3.0);
    // Quality 0 is the lowest quality, not a failure; formats other than 32 bits are converted.
    EXPECT_FALSE(EncodeJpegData(photo, 0).isEmpty());
    EXPECT_FALSE(EncodeJpegData(photo.convertToFormat(QImage::Format_Indexed8), 80).isEmpty());
    EXPECT_TRUE(EncodeJpegData(QImage(), 80).isEmpty());
}

TEST(EncodeJpegData, UserCommentReadsBackWithExiftoolAndLibexif)
{
    QTemporaryDir dir;
    // A CR LF pair and a non-ASCII character check that line breaks and UTF-8 bytes pass through
    // unchanged.
    const QString text = QStringLiteral("First line\r\nSecond line, caf\u00e9");
    const QByteArray jpeg = EncodeJpegData(PhotoLike(64, 64), 80, text);
    const QString path = dir.filePath(QStringLiteral("tagged.jpg"));
    ASSERT_TRUE(WriteBytes(path, jpeg));

    int rc = -1;
    const QByteArray viaExiftool = RunTool(
        QStringLiteral("exiftool"), { QStringLiteral("-b"), QStringLiteral("-UserComment"), path }, &rc);
    EXPECT_EQ(rc, 0);
    // -b prints the raw stored value, so the trailing zero is part of what is expected.
    EXPECT_EQ(viaExiftool, text.toUtf8() + QByteArray(1, '\0')) << "the raw value: text and its zero";

    // libexif's own command-line reader, with its default (repairing) options.
    const QByteArray viaExif = RunTool(
        QStringLiteral("exif"), { QStringLiteral("-m"), QStringLiteral("--tag=0x9286"), path }, &rc);
    EXPECT_EQ(rc, 0);
    // The exif program prints the text followed by a newline, without the zero.
    EXPECT_EQ(viaExif, text.toUtf8() + "\n");

    const ExifComment viaLibexif = ReadWithLibexif(jpeg);
    ASSERT_TRUE(viaLibexif.found);
    // Stored as ASCII format, yet holding UTF-8 bytes, with no character-code prefix.
    EXPECT_EQ(viaLibexif.format, EXIF_FORMAT_ASCII);
    EXPECT_EQ(viaLibexif.bytes, text.toUtf8() + QByteArray(1, '\0')) << "the text and one zero, no prefix";

    // Short texts sit inside the directory entry itself.
    const ExifComment tiny = ReadWithLibexif(EncodeJpegData(PhotoLike(16, 16), 80, QStringLiteral("ab")));
    // "ab" and its zero make three bytes.
    EXPECT_EQ(tiny.bytes, QByteArray("ab\0", 3));

    QImage back;
    EXPECT_TRUE(back.loadFromData(jpeg, "JPEG"));
}

TEST(EncodeJpegData, EmptyCommentWritesNoExifSegment)
{
    const QImage photo = PhotoLike(64, 64);
    const QByteArray plain = EncodeJpegData(photo, 80, QString());
    EXPECT_FALSE(plain.contains(QByteArray("Exif\0\0", 6)));
    EXPECT_FALSE(ReadWithLibexif(plain).found);
    EXPECT_TRUE(ExifUserCommentSegment(QString()).isEmpty());
    const QByteArray tagged = EncodeJpegData(photo, 80, QStringLiteral("x"));
    // The tagged file grows by exactly the segment's size, so adding a comment changes nothing
    // else in the JPEG.
    EXPECT_EQ(tagged.size(), plain.size() + ExifUserCommentSegment(QStringLiteral("x")).size());
}

TEST(EncodeJpegData, OverlongCommentIsCutToFitItsSegment)
{
    // 70,000 characters make 140,000 bytes, more than one segment can hold.
    const QString text(70000, QChar(0x00e9)); // two bytes each in UTF-8
    const QByteArray segment = ExifUserCommentSegment(text);
    // A segment's length field counts at most 65535 bytes, and the marker adds 2.
    ASSERT_LE(segment.size(), 65535 + 2);
    const ExifComment read = ReadWithLibexif(EncodeJpegData(PhotoLike(16, 16), 80, text));
    ASSERT_TRUE(read.found);
    // Each character takes two bytes and the zero one more, so an odd size means no character was
    // split.
    EXPECT_EQ(read.bytes.size() % 2, 1) << "only whole characters and the zero";
    // chopped(1) drops the terminating zero before decoding.
    EXPECT_TRUE(QString::fromUtf8(read.bytes.chopped(1)).startsWith(QString(100, QChar(0x00e9))));
}

TEST(DecodeJpegScaled, ScalesInTheDctDomain)
{
    const QImage photo = PhotoLike(1024, 576);
    const QByteArray jpeg = EncodeJpegData(photo, 85);
    struct Case
    {
        QSize min;
        QSize expected;
    };
    // Sizes are multiples of eighths of 1024 x 576. At 1/8 the result is 128 x 72, which meets a
    // 100 x 70 minimum but not 128 x 128. 2/8 gives 256 x 144. No minimum keeps the full size, and
    // a minimum larger than the picture also keeps the full size.
    const Case cases[] = {
        { { 128, 128 }, { 256, 144 } }, // 1/8 is too small vertically; 2/8 fits
        { { 100, 70 }, { 128, 72 } }, { {}, { 1024, 576 } },
        { { 2000, 2000 }, { 1024, 576 } }, // never enlarged
    };
    for (const Case& c : cases) {
        QSize full;
        const QImage image = DecodeJpegScaled(jpeg, c.min, &full);
        EXPECT_EQ(full, QSize(1024, 576));
        EXPECT_EQ(image.size(), c.expected) << c.min.width() << "x" << c.min.height();
    }
    QSize full(1, 1);
    // On failure the full size is reset to invalid, even though it held 1 x 1 before.
    EXPECT_TRUE(DecodeJpegScaled("not a jpeg", { 64, 64 }, &full).isNull());
    EXPECT_FALSE(full.isValid());
    // 40 bytes are too few to decode, so the result is null.
    EXPECT_TRUE(DecodeJpegScaled(jpeg.left(40), { 64, 64 }).isNull());
}

} // namespace

namespace {

// TurboJPEG's own encode of the whole picture in one piece.
QByteArray EncodeInOnePiece(const QImage& image, int quality)
{
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // On little-endian machines, RGB32 pixels lie in memory as B, G, R, X, matching TJPF_BGRX. The
    // encode uses 4:2:0 subsampling, and no result is checked for errors.
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
        TJPF_BGRX, &buffer, &size, TJSAMP_420, quality, 0);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

TEST(EncodeJpegData, LargePicturesJoinedFromTwoPartsDecodeAsOne)
{
    // A size in whole MCUs, and one that is not, with an odd number of MCU rows.
    for (const QSize size : { QSize(2560, 1600), QSize(2011, 1992) }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        // With the 16-pixel MCUs that 4:2:0 uses, 2560 x 1600 is 160 x 100 whole MCUs. 1992 rows
        // need 125 MCU rows, the last one partial.
        const QImage photo = PhotoLike(size.width(), size.height());
        const QByteArray joined = EncodeJpegData(photo, 80, QStringLiteral("tag"));
        const QByteArray single = EncodeInOnePiece(photo, 80);
        // The picture is split into two parts only when more than one core is available, so the
        // check applies only then.
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_TRUE(joined.contains("\xFF\xDD\x00\x04")) << "encoded in two parts";
        }
        QImage a, b;
        ASSERT_TRUE(a.loadFromData(joined, "JPEG"));
        ASSERT_TRUE(b.loadFromData(single, "JPEG"));
        EXPECT_EQ(a.size(), size);
        // Full decodes of the joined and one-piece files must be identical, not merely close.
        EXPECT_EQ(MaxChannelDifference(a, b), 0);
        QSize full;
        EXPECT_EQ(
            MaxChannelDifference(DecodeJpegScaled(joined, {}, &full), DecodeJpegScaled(single, {}, &full)),
            0);
        // The comment must still be there after the two parts are joined.
        EXPECT_EQ(ReadWithLibexif(joined).bytes, QByteArray("tag\0", 4));
    }
}

} // namespace

namespace {

TEST(DecodeJpegScaled, TwoPartJpegsDecodeAsOne)
{
    // Reduced decodes of our own two-part JPEGs run on two cores; they must match a decode of the
    // same picture encoded in one piece.
    for (const QSize size : { QSize(2560, 1600), QSize(2011, 1992) }) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage photo = PhotoLike(size.width(), size.height());
        const QByteArray joined = EncodeJpegData(photo, 80);
        const QByteArray single = EncodeInOnePiece(photo, 80);
        for (const QSize min : { QSize(128, 128), QSize(400, 300), QSize(900, 600) }) {
            QSize fullA, fullB;
            const QImage a = DecodeJpegScaled(joined, min, &fullA);
            const QImage b = DecodeJpegScaled(single, min, &fullB);
            EXPECT_EQ(fullA, size);
            ASSERT_EQ(a.size(), b.size());
            // Reduced decodes may differ by up to 8 levels, unlike the exact full decode in the
            // test above.
            EXPECT_LE(MaxChannelDifference(a, b), 8) << min.width();
        }
    }
    // A damaged two-part JPEG is no worse than any other damaged JPEG.
    const QByteArray joined = EncodeJpegData(PhotoLike(2560, 1600), 80);
    // Cuts a quarter and three quarters of the way into the file.
    for (const qsizetype cut : { joined.size() / 4, joined.size() * 3 / 4 }) {
        QSize full;
        const QImage image = DecodeJpegScaled(joined.left(cut), { 128, 128 }, &full);
        // Failure is allowed. A picture that does decode must still report the true full size.
        if (!image.isNull()) {
            EXPECT_EQ(full, QSize(2560, 1600));
        }
    }
}

} // namespace
