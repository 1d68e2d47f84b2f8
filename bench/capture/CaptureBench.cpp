// The steps from a confirmed capture to its JPEG in the disk folder with the clipboard ready, each
// alone and all together, at the size of the display it runs on ($DISPLAY, for the grab) and at
// 1920x1080 and 3840x2160. The screen's picture comes from $PIXSHELF_BENCH_PICTURE (a photo-like
// PNG, shown on the display by the bench script) scaled to each size.
//   grab       the frozen copy of the screen (shared memory)
//   compose    the selection's pixels out of the frozen monitor
//   watermark  a 200 by 80 watermark at 60 % (off by default, so not in the whole)
//   scale      to 50 % (off by default, so not in the whole)
//   encode     JPEG, quality 80
//   digest     MD5 of the JPEG for its name
//   prepare    encode, digest, write and move into place (PrepareFile)
//   copy       the file into the disk folder
//   clipboard  its picture and path on the clipboard
//   thumbnail  the 64-pixel thumbnail
//   record     the catalog record, thumbnail included (AddRecord)
//   whole      all of the disk destination, as the capture run does it after Enter
#include "capture/CaptureManager.h"
#include "capture/CaptureRun.h"
#include "catalog/Catalog.h"
#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Clipboard.h"
#include "output/PrepareFile.h"
#include "output/Watermark.h"
#include "platform/NewFile.h"
#include "platform/ScreenGrab.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

QImage Frame(int width, int height)
{
    static std::map<std::pair<int, int>, QImage> cache;
    QImage& image = cache[{ width, height }];
    if (image.isNull()) {
        const char* path = std::getenv("PIXSHELF_BENCH_PICTURE");
        const QImage picture = path ? LoadImageFile(QString::fromLocal8Bit(path)) : QImage();
        image = picture.isNull()
            ? QImage(width, height, QImage::Format_RGB32)
            : ResampleImage(picture, { width, height }).convertToFormat(QImage::Format_RGB32);
        if (picture.isNull())
            image.fill(qRgb(40, 90, 160));
    }
    return image;
}

QSize SizeOf(const benchmark::State& state)
{
    return QSize(int(state.range(0)), int(state.range(1)));
}

// A disk capture's surroundings: a catalog, a disk folder and one prepared file to work on.
struct Workspace
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Captures/"));
    std::unique_ptr<TCatalog> catalog;
    QString prepared;

    explicit Workspace(const QImage& frame)
    {
        QDir().mkpath(folder);
        catalog = std::make_unique<TCatalog>(
            nullptr, dir.filePath(QStringLiteral("cache.db")), dir.filePath(QStringLiteral("Cache")));
        catalog->LoadCatalog();
        TPrepareOptions options;
        options.TempFolder = dir.path();
        prepared = PrepareFile(frame, options).FilePath;
    }
};

void Grab(benchmark::State& state)
{
    const auto grabber = TScreenGrabber::Connect();
    if (!grabber) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(grabber->grab(grabber->rootGeometry()));
}

void Compose(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    const std::vector<TScreenImage> screens { { QRect(QPoint(0, 0), frame.size()), frame } };
    for (auto _ : state)
        benchmark::DoNotOptimize(Compose(frame.rect(), screens));
}

void Watermark(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    TWatermarkInfo mark;
    mark.Enabled = true;
    mark.Opacity = 60;
    mark.Position = 8;
    mark.Bitmap = Frame(200, 80).convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        QImage copy = frame;
        ApplyWatermark(copy, mark);
        benchmark::DoNotOptimize(copy);
    }
}

void Scale(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleImage(frame, { scPercent, 50 }));
}

void Encode(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleAndEncodeData(frame, {}, 80, QString()));
}

void Digest(benchmark::State& state)
{
    const QByteArray jpeg
        = ScaleAndEncodeData(Frame(SizeOf(state).width(), SizeOf(state).height()), {}, 80, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(DefaultCaptureName(jpeg));
}

void Prepare(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    QTemporaryDir dir;
    TPrepareOptions options;
    options.TempFolder = dir.path();
    for (auto _ : state)
        if (!PrepareFile(frame, options).ok())
            state.SkipWithError("PrepareFile failed");
}

void Copy(benchmark::State& state)
{
    Workspace work(Frame(SizeOf(state).width(), SizeOf(state).height()));
    for (auto _ : state)
        if (!CopyFileAsNew(work.prepared, work.folder + QStringLiteral("copy.jpg")))
            state.SkipWithError("copy failed");
}

// The clipboard encodes a PNG of the picture in the background once it is set; a capture leaves
// that to the other core. The next run waits for it, untimed, so runs do not pile encodings up.
void WaitForClipboardEncoding(benchmark::State& state)
{
    state.PauseTiming();
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        benchmark::DoNotOptimize(data->data(QStringLiteral("image/png")));
    state.ResumeTiming();
}

void Clipboard(benchmark::State& state)
{
    Workspace work(Frame(SizeOf(state).width(), SizeOf(state).height()));
    for (auto _ : state) {
        if (!CopyImageFileToClipboard(work.prepared))
            state.SkipWithError("clipboard failed");
        WaitForClipboardEncoding(state);
    }
}

void Thumbnail(benchmark::State& state)
{
    Workspace work(Frame(SizeOf(state).width(), SizeOf(state).height()));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WriteThumbnail(work.prepared, work.dir.filePath(QStringLiteral("thumb.jpg"))));
}

void Record(benchmark::State& state)
{
    Workspace work(Frame(SizeOf(state).width(), SizeOf(state).height()));
    const QString source = work.dir.filePath(QStringLiteral("source.jpg"));
    QFile::copy(work.prepared, source);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::copy(source, work.prepared); // AddRecord consumes its file
        work.catalog->FilePath = work.prepared;
        work.catalog->ExistingItem = work.catalog->FindItem(QFileInfo(work.prepared).fileName());
        state.ResumeTiming();
        work.catalog->AddRecord(QStringLiteral("disk"));
    }
}

// The capture run's disk destination after Enter, with the frozen screens standing aside.
struct BenchHost : TCaptureHost
{
    TSettingsState state;
    TCatalog* catalog = nullptr;
    TSettingsState& Settings() override { return state; }
    TCatalog* Catalog() override { return catalog; }
};

void Whole(benchmark::State& state)
{
    const QImage frame = Frame(SizeOf(state).width(), SizeOf(state).height());
    Workspace work(frame);
    BenchHost host;
    host.catalog = work.catalog.get();
    host.state.DiskFolder = work.folder;
    host.state.WhereIndex = skDisk;
    TCaptureRun run(host, [&frame](QImage& bitmap, const QString&, QRect&, int&) {
        bitmap = frame;
        return true;
    });
    for (auto _ : state) {
        run.RunCapture();
        WaitForClipboardEncoding(state);
    }
}

#define SIZES Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(Grab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Compose)->SIZES;
BENCHMARK(Watermark)->SIZES;
BENCHMARK(Scale)->SIZES;
BENCHMARK(Encode)->SIZES;
BENCHMARK(Digest)->SIZES;
BENCHMARK(Prepare)->SIZES;
BENCHMARK(Copy)->SIZES;
BENCHMARK(Clipboard)->SIZES;
BENCHMARK(Thumbnail)->SIZES;
BENCHMARK(Record)->SIZES;
BENCHMARK(Whole)->SIZES;

} // namespace

int main(int argc, char** argv)
{
    // The clipboard needs a GUI application; its contents stay in this process.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
