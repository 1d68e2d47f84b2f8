#include "output/PrepareFile.h"

#include "output/Watermark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

QString DefaultCaptureName(const QByteArray& jpegBytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(jpegBytes, QCryptographicHash::Md5).toHex().toUpper());
}

bool IsAcceptableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

namespace {

// Deletes the "~TM" file however PrepareFile ends.
struct RemoveOnExit
{
    QString path;
    ~RemoveOnExit()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

TPrepareResult PrepareFile(const QImage& bitmap, const TPrepareOptions& options)
{
    TPrepareResult result;
    const QString suffix = ScaleSuffix(options.Scale);
    QString folder = options.TempFolder.isEmpty() ? QDir::tempPath() : options.TempFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    // The file is created (and so the name reserved) by the system and written through the same
    // handle, so no other process can slip in between reserving and writing.
    QTemporaryFile temp(folder + QStringLiteral("~TMXXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        result.Error
            = QStringLiteral("Cannot create a temporary file in %1: %2").arg(folder, temp.errorString());
        return result;
    }
    RemoveOnExit cleanup { temp.fileName() };

    QImage image = bitmap;
    if (options.Watermark)
        ApplyWatermark(image, *options.Watermark); // detaches: the caller's bitmap stays as it is
    const QByteArray jpeg = ScaleAndEncodeData(image, options.Scale, options.Quality, options.Tag);
    if (jpeg.isEmpty()) {
        result.Error = ScaleProblem(image, options.Scale);
        if (result.Error.isEmpty())
            result.Error = QStringLiteral("Cannot encode the capture as JPEG");
        return result;
    }
    if (temp.write(jpeg) != jpeg.size() || !temp.flush()) {
        result.Error = QStringLiteral("Cannot write %1: %2").arg(temp.fileName(), temp.errorString());
        return result;
    }
    temp.close();

    // The digest of the bytes just written: the same capture with the same settings always
    // proposes the same name.
    QString name = DefaultCaptureName(jpeg);
    if (options.Prompt) {
        if (!options.AskName)
            return result;
        const std::optional<QString> answer = options.AskName(name);
        if (!answer || answer->trimmed().isEmpty())
            return result;
        name = answer->trimmed();
    }
    if (!IsAcceptableName(name))
        return result;

    const QString storedName = name + suffix + QStringLiteral(".jpg");
    bool existing = options.FindItem && options.FindItem(storedName);
    if (existing && options.WarnOverwrite) {
        if (!options.ConfirmOverwrite || !options.ConfirmOverwrite())
            return result;
    }

    const QString target = folder + storedName;
    QFile::remove(target);
    if (!QFile::rename(temp.fileName(), target)) {
        result.Error = QStringLiteral("Cannot move the capture to %1").arg(target);
        return result;
    }
    cleanup.path.clear();
    result.FilePath = target;
    result.StoredName = storedName;
    result.ExistingItem = existing;
    return result;
}
