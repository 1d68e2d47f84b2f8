// The capture's encode path (PrepareFile without prompt) against TurboJPEG's own encode of the
// same pixels, plus the steps around it. The picture comes from $PIXSHELF_BENCH_PICTURE (a
// photo-like PNG) scaled to each frame size; without it a synthetic picture is used.
#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Clipboard.h"
#include "output/PrepareFile.h"
#include "output/Watermark.h"

#include <turbojpeg.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Keeps one image per size in a static map, so only the first call for a size pays for loading or
// drawing it, and the timed loops after it do not. image is a reference into the map entry, so
// assigning to it fills the cache.
QImage Frame(int width, int height)
{
    static std::map<std::pair<int, int>, QImage> cache;
    auto& image = cache[{ width, height }];
    if (!image.isNull())
        return image;
    const char* path = std::getenv("PIXSHELF_BENCH_PICTURE");
    const QImage picture = path ? LoadImageFile(QString::fromLocal8Bit(path)) : QImage();
    if (!picture.isNull()) {
        image = ResampleImage(picture, { width, height }).convertToFormat(QImage::Format_RGB32);
    } else {
        image = QImage(width, height, QImage::Format_RGB32);
        // Without a picture, a sine, cosine and XOR pattern gives the encoder varying detail
        // instead of a flat fill.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y,
                    qRgb(int(127 + 120 * std::sin(x * 0.01 + y * 0.003)),
                        int(127 + 100 * std::cos(y * 0.02)) ^ (x & 15), (x * y) & 255));
    }
    return image;
}

// The baseline: the same pixels through TurboJPEG at 4:2:0 and quality 80, the quality that
// PrepareFileEncode sets.
void RawTurboJpeg(benchmark::State& state)
{
    const QImage frame = Frame(int(state.range(0)), int(state.range(1)));
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // On a little-endian machine, Format_RGB32 lies in memory as B, G, R, X, which is why
        // TJPF_BGRX is used. bytesPerLine is passed as the pitch so that padded rows are read
        // correctly. A null buffer with size 0 lets TurboJPEG allocate it, and tjFree releases it
        // every iteration.
        tjCompress2(handle, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(),
            TJPF_BGRX, &buffer, &size, TJSAMP_420, 80, 0);
        benchmark::DoNotOptimize(buffer);
        tjFree(buffer);
    }
    tjDestroy(handle);
}

void PrepareFileEncode(benchmark::State& state)
{
    const QImage frame = Frame(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    TPrepareOptions options;
    options.TempFolder = dir.path();
    options.Quality = 80;
    for (auto _ : state) {
        const TPrepareResult result = PrepareFile(frame, options);
        if (!result.ok())
            state.SkipWithError("PrepareFile failed");
    }
}

// The same encode with a 200 by 80 watermark at 60 % and a 50 % scale. options keeps a pointer to
// mark, so mark must outlive the loop.
void PrepareFileWatermarkHalf(benchmark::State& state)
{
    const QImage frame = Frame(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    TWatermarkInfo mark;
    mark.Enabled = true;
    mark.Opacity = 60;
    mark.Position = 8;
    mark.Bitmap = Frame(200, 80).convertToFormat(QImage::Format_ARGB32);
    TPrepareOptions options;
    options.TempFolder = dir.path();
    options.Quality = 80;
    options.Scale = { scPercent, 50 };
    options.Watermark = &mark;
    for (auto _ : state) {
        if (!PrepareFile(frame, options).ok())
            state.SkipWithError("PrepareFile failed");
    }
}

void Scale50(benchmark::State& state)
{
    const QImage frame = Frame(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleImage(frame, { scPercent, 50 }));
}

void ThumbnailOf4kJpeg(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    // The source JPEG is written once, outside the timed loop, and each iteration overwrites the
    // same target.
    SaveImageFile(Frame(3840, 2160), source);
    const QString target = dir.filePath(QStringLiteral("thumb.jpg"));
    for (auto _ : state)
        WriteThumbnail(source, target);
}

void PngForPaste(benchmark::State& state)
{
    const QImage frame = Frame(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodePngFast(frame));
}

// Both frame sizes, timed by wall clock in milliseconds.
#define FRAMES Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(RawTurboJpeg)->FRAMES;
BENCHMARK(PrepareFileEncode)->FRAMES;
BENCHMARK(PrepareFileWatermarkHalf)->FRAMES;
BENCHMARK(Scale50)->FRAMES;
BENCHMARK(PngForPaste)->FRAMES;
BENCHMARK(ThumbnailOf4kJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
