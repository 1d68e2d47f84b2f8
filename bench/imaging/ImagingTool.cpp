// Runs one imaging job the way the program does, for timing beside other tools:
//   grab FOLDER             full screen of $DISPLAY (shared-memory grab) to a quality-80 JPEG
//                           named by its MD5 digest in FOLDER; prints the path
//   thumb FOLDER FILE...    a 64 by 64 thumbnail of each FILE into FOLDER
//   scale FILE PERCENT OUT  the scale rule by percent, saved by OUT's extension
//   serve FILE [qt]         puts FILE's picture on the clipboard and serves it until killed
//                           ("qt": through Qt's default image handling instead, for comparison)
#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Clipboard.h"
#include "output/PrepareFile.h"
#include "platform/ScreenGrab.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

namespace {

int Grab(const QString& folder)
{
    const auto grabber = TScreenGrabber::Connect();
    if (!grabber) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const QImage screen = grabber->grab(grabber->rootGeometry());
    TPrepareOptions options;
    options.TempFolder = folder;
    options.Quality = 80;
    const TPrepareResult result = PrepareFile(screen, options);
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.Error));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.FilePath));
    return 0;
}

int Thumbs(const QString& folder, const QStringList& files)
{
    int failed = 0;
    for (const QString& file : files)
        if (!WriteThumbnail(file, folder + QLatin1Char('/') + QFileInfo(file).fileName()).isValid())
            ++failed;
    return failed ? 1 : 0;
}

int Scale(const QString& file, int percent, const QString& out)
{
    const QImage image = LoadImageFile(file);
    return SaveImageFile(ScaleImage(image, { scPercent, percent }), out) ? 0 : 1;
}

int Serve(int argc, char** argv, const QString& file, bool qtDefault)
{
    QGuiApplication app(argc, argv);
    const QImage image = LoadImageFile(file);
    if (image.isNull())
        return 1;
    if (qtDefault) {
        auto* data = new QMimeData;
        data->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(data);
    } else {
        CopyBitmapToClipboard(image);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (command == QLatin1String("grab") && args.size() == 1)
        return Grab(args[0]);
    if (command == QLatin1String("thumb") && args.size() >= 2)
        return Thumbs(args[0], args.mid(1));
    if (command == QLatin1String("scale") && args.size() == 3)
        return Scale(args[0], args[1].toInt(), args[2]);
    if (command == QLatin1String("serve") && !args.isEmpty())
        return Serve(argc, argv, args[0], args.size() > 1 && args[1] == QLatin1String("qt"));
    std::fprintf(stderr,
        "usage: pixshelf-imaging-tool grab FOLDER | thumb FOLDER FILE... | "
        "scale FILE PERCENT OUT | serve FILE [qt]\n");
    return 2;
}
