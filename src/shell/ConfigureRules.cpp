/*
 * Reads the configure page's compression and scale edits into values, and chooses and accepts the
 * hard disk folder. Numbers are read leniently, and a bad one gives an empty optional or a
 * fallback, never an exception. The folder functions write DiskFolder in the shared settings
 * state. AcceptDiskFolder also writes it into the settings document and leaves saving to the
 * caller.
 */
#include "shell/ConfigureRules.h"

#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"
#include "xml/TextForms.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Tries the user's locale first and the C locale second, so a text in either form is read; a NaN
// counts as no number.
std::optional<double> NumberFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = UserLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || std::isnan(value))
        return std::nullopt;
    return value;
}

// Reads through a 64-bit integer so that a text like "3000000000" is recognized and rejected
// instead of wrapping; a decimal text such as "1.5" fails outright.
std::optional<int> IntegerFromText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // A number too large for the setting is as good as no number: the fallback stands.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// Appends one '/' unless one is already there; an empty folder becomes "/".
QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

std::optional<double> CompressionFromText(const QString& text)
{
    // An unreadable text gives nullopt, so the caller leaves the slide bar alone; a readable one
    // is passed through SlidePosition to become a position.
    if (const std::optional<double> value = NumberFromText(text))
        return SlidePosition(*value);
    return std::nullopt;
}

double CompressionStep(double position, int steps)
{
    // The steps are added before SlidePosition, so stepping past an end is held by the same rule
    // as a typed value.
    return SlidePosition(position + steps);
}

QString CompressionText(double position)
{
    // The qint64 cast truncates toward zero; for a whole position it only drops the decimal part,
    // e.g. 40.0 gives "40".
    return QString::number(qint64(SlidePosition(position)));
}

int ScaleFallbackFromText(const QString& text)
{
    // Any text that is no int, including an empty one, gives 0.
    return IntegerFromText(text).value_or(0);
}

QString ScaleTextOnExit(const QString& text, int fallback)
{
    // For example, "-5" gives "1", "abc" with fallback 7 gives "7", and "0" stays "0"; a negative
    // fallback also ends as "1".
    int value = IntegerFromText(text).value_or(fallback);
    if (value < 0)
        value = 1;
    return QString::number(value);
}

QString DiskFolderForDialog(TSettingsState& state)
{
    // A missing configured folder is replaced in the state itself, so the reset to the default
    // outlives the dialog.
    if (!QFileInfo(state.DiskFolder).isDir())
        state.DiskFolder = WithSlash(DefaultFolder());
    QString path = state.DiskFolder;
    // The trailing slash is dropped for the dialog, but a bare "/" is kept as the root.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The result is not checked: a folder that cannot be made still goes to the dialog.
    QDir().mkpath(path);
    return path;
}

bool AcceptDiskFolder(TSettingsState& state, const QString& typed)
{
    // An empty answer leaves the state untouched.
    if (typed.isEmpty())
        return false;
    // A typed "~" is the user's home, and a relative folder starts there too, never in whatever
    // folder the program happened to be started from.
    const QString home = QDir::homePath();
    const bool tilde = typed == u'~' || typed.startsWith(QStringLiteral("~/"));
    // For example, "~/shots" becomes the home path plus "/shots", and "shots" becomes home/shots;
    // an absolute path stays as it is, and "~user" is not a tilde form, so it is taken as relative
    // to home.
    const QString folder = tilde ? home + typed.mid(1) : QDir(home).absoluteFilePath(typed);
    // mkpath also succeeds for a folder already there, so only an uncreatable folder is refused,
    // and that happens before the state changes.
    if (!QDir().mkpath(folder))
        return false;
    // cleanPath removes ".", ".." and doubled slashes before the single trailing slash is added.
    state.DiskFolder = WithSlash(QDir::cleanPath(folder));
    // A state without a document gets one so that the folder can be written into it.
    if (!state.SettingsDocument)
        state.SettingsDocument = CreateDocument();
    state.SettingsDocument->ForceRoot(QStringLiteral("settings"))
        ->Filer()
        ->WriteString(QStringLiteral("folder"), state.DiskFolder);
    return true;
}
