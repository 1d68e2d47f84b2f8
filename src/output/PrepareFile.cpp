#include "output/PrepareFile.h"

#include "output/Watermark.h"
#include "platform/NewFile.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>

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

TPrepareResult PrepareFile(const QImage& bitmap, const TPrepareOptions& options)
{
    TPrepareResult result;
    const QString suffix = ScaleSuffix(options.Scale);
    const QString folder = options.TempFolder.isEmpty() ? PrivateTempFolder() : options.TempFolder;
    if (folder.isEmpty()) {
        result.Error = QStringLiteral("There is no private folder for temporary files");
        return result;
    }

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
    // Created exclusively and written through the same descriptor, so no other process can slip
    // in between reserving the name and writing; removed however PrepareFile ends, unless it
    // becomes the prepared file.
    TNewFile temp(folder, QStringLiteral("~TM"));
    if (!temp.IsOpen() || !temp.Write(jpeg) || !temp.Close()) {
        result.Error = QStringLiteral("Cannot write a temporary file in %1: %2").arg(folder, temp.ErrorString());
        return result;
    }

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

    const QString target = (folder.endsWith(u'/') ? folder : folder + u'/') + storedName;
    if (!temp.RenameTo(target)) {
        result.Error = QStringLiteral("Cannot move the capture to %1: %2").arg(target, temp.ErrorString());
        return result;
    }
    result.FilePath = target;
    result.StoredName = storedName;
    result.ExistingItem = existing;
    return result;
}
