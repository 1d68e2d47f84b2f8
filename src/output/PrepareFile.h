#pragma once

#include "output/Scale.h"
#include "output/WatermarkInfo.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// The texts of the two questions, for the window's prompt and message dialog.
inline constexpr char NamePromptCaption[] = "Pixshelf";
inline constexpr char NamePromptText[] = "Enter the name for this pixshelf:";
inline constexpr char OverwriteQuestion[] = "Do you want to overwrite the pixshelf?";

// What the window supplies for one prepared capture file.
struct TPrepareOptions
{
    TScale Scale;
    int Quality = 80;
    QString Tag; // empty: no comment in the file
    const TWatermarkInfo* Watermark = nullptr;
    bool Prompt = false; // the prompt box is ticked, or Shift was held
    bool WarnOverwrite = true; // "Warn on overwrite or delete"
    QString TempFolder; // empty: the program's private temporary folder (PrivateTempFolder)

    // Asks for the name with the preset shown; nullopt (or an empty answer) cancels.
    std::function<std::optional<QString>(const QString& preset)> AskName;
    // Asks "Do you want to overwrite the pixshelf?"; true only for Yes.
    std::function<bool()> ConfirmOverwrite;
    // Whether the catalog already holds a capture stored under this name.
    std::function<bool(const QString& storedName)> FindItem;
};

struct TPrepareResult
{
    QString FilePath; // the prepared JPEG file; empty when nothing was prepared
    QString StoredName; // the name + scale suffix + ".jpg"
    bool ExistingItem = false; // the catalog already held StoredName and overwriting was agreed
    QString Error; // why it failed, when it was not the user's choice
    bool ok() const { return !FilePath.isEmpty(); }
};

// The capture's default name: the MD5 digest of the file's bytes as 32 upper-case hex digits.
QString DefaultCaptureName(const QByteArray& jpegBytes);

// Whether a typed name may become a file name: not empty, no "/" or "\", no NUL, not "." or "..".
bool IsAcceptableName(const QString& name);

// Watermarks, scales and encodes the capture into a "~TM" temporary file, names it (the digest,
// or the answer to the prompt), checks the catalog for the name, and moves the file into the
// temporary folder under its stored name. The bitmap itself is not changed. A cancelled prompt,
// a refused name or a declined overwrite give an empty result silently; the "~TM" file never
// survives.
TPrepareResult PrepareFile(const QImage& bitmap, const TPrepareOptions& options);
