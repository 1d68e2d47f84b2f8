/*
 * Loads and saves the settings document held in TSettingsState. LoadSettings replaces the
 * document, sets a damaged file aside, copies each key into the state with range checks and
 * applies the first-run rule. SaveSettings and the three Store functions write their keys back
 * into that document and then go through SaveSettingsFile. Every access goes through
 * SettingsFiler, which creates the document on demand, so a store before any load still works. The
 * FTP password passes through ScramblePassword and UnscramblePassword between the state and the
 * file.
 */
#include "settings/SettingsDocument.h"

#include "imaging/Image.h"
#include "platform/Autostart.h"
#include "platform/UserName.h"
#include "settings/AppPaths.h"
#include "xml/SafeFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Defaults for the FTP fields while the file holds no value of its own.
const QString HostHint = QStringLiteral("your ftp host (eg. ftp.example.com)");
const QString UserHint = QStringLiteral("your ftp username");
const QString DirHint = QStringLiteral("your ftp dir (eg. /rootdir/pixshelfs/)");
const QString WebHint = QStringLiteral("your website (eg. http://www.example.com/pixshelfs/)");

// Holds the set-aside message between LoadSettings and TakeSetAsideNotice. A later damaged load
// overwrites a message that has not been taken.
QString& SetAsideNotice()
{
    static QString notice;
    return notice;
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Example: index 3 with count 3 gives -1, so the box shows no selection.
int InList(int index, int count)
{
    return index >= 0 && index < count ? index : -1;
}

IFilerPtr SettingsFiler(TSettingsState& state)
{
    // The document is created lazily, so stores and saves work without a prior load. ForceRoot
    // then makes sure a "settings" root exists, even in a fresh document.
    if (!state.SettingsDocument)
        state.SettingsDocument = CreateDocument();
    return state.SettingsDocument->ForceRoot(QStringLiteral("settings"))->Filer();
}

const char* ScaleKey(int index)
{
    // Scale type 0 has no value of its own, so it gets no key and a disabled edit. Any other index
    // outside 1..3, including -1, also gets no key.
    switch (index) {
    case 1: return "scale/percent";
    case 2: return "scale/width";
    case 3: return "scale/height";
    default: return nullptr;
    }
}

// The file could not be read or is not XML: keep it under a dated name so nothing is lost, and tell
// the user once.
void SetAsideDamaged(const QString& path)
{
    const QFileInfo file(path);
    // A missing or empty file is not set aside, because there is nothing to keep.
    if (!file.isFile() || file.size() == 0)
        return;
    const QString kept = SetAsideDamagedFile(path);
    // SetAsideDamagedFile returns an empty name when it could not keep the file, and that selects
    // the first message.
    const QString text = kept.isEmpty()
        ? QStringLiteral("The settings file \"%1\" is damaged and could not be set aside; defaults are used.").arg(path)
        : QStringLiteral("The settings file was damaged. It has been kept as \"%1\" and the settings were reset.").arg(kept);
    WriteLog(text);
    // The same text that went to the log waits here for TakeSetAsideNotice.
    SetAsideNotice() = text;
}

} // namespace

double SlidePosition(double value)
{
    // std::clamp would pass NaN through unchanged, so it is mapped to 0 first.
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode. Under the default mode 42.5 becomes 42 and 43.5
    // becomes 44, and 150 is clamped to 100.
    return std::nearbyint(std::clamp(value, 0.0, 100.0));
}

void WhereBoxChanged(TSettingsState& state)
{
    // Index 1 and the no-selection index -1 disable the Options button.
    state.OptionsEnabled = state.WhereIndex == 0 || state.WhereIndex == 2;
}

void ScaleBoxChanged(TSettingsState& state)
{
    const char* key = ScaleKey(state.ScaleIndex);
    state.ScaleEditEnabled = key != nullptr;
    // Example: index 2 reads scale/width with default 100 and shows "100". Index 0 or -1 leaves
    // the text empty.
    state.ScaleText = key ? QString::number(SettingsFiler(state)->ReadInteger(QString::fromLatin1(key), 100, true))
                          : QString();
}

void LoadSettings(TSettingsState& state)
{
    const QString path = SettingsFileName();
    // A fresh document is made on each call, so nothing of an earlier load survives. Whatever the
    // load result, the reads below work on what the document holds, with a root forced by
    // SettingsFiler.
    state.SettingsDocument = CreateDocument();
    const TLoadResult loaded = state.SettingsDocument->Load(path);
    if (loaded == lrMalformed || loaded == lrUnreadable)
        SetAsideDamaged(path);
    IFilerPtr filer = SettingsFiler(state);

    // There are four capture kinds and three storage kinds. A stored value outside its list
    // becomes -1.
    state.WhatIndex = InList(filer->ReadInteger(QStringLiteral("capture"), 1, true), 4);
    state.WhereIndex = InList(filer->ReadInteger(QStringLiteral("storage"), 0, true), 3);
    // This must follow the WhereIndex assignment, because OptionsEnabled is derived from it.
    WhereBoxChanged(state);
    state.Prompt = filer->ReadBool(QStringLiteral("prompt"), false, true);
    state.Autorun = filer->ReadBool(QStringLiteral("autorun"), true, true);
    state.Warn = filer->ReadBool(QStringLiteral("warn"), false, true);
    // WithSlash keeps DiskFolder's trailing-slash rule for stored values that lack the slash.
    state.DiskFolder = WithSlash(filer->ReadString(QStringLiteral("folder"), DefaultFolder(), true));

    TFtpStorage& ftp = state.FtpStorage;
    ftp.Host = filer->ReadString(QStringLiteral("ftp/host"), HostHint, true);
    ftp.Port = filer->ReadInteger(QStringLiteral("ftp/port"), 21, true);
    ftp.User = filer->ReadString(QStringLiteral("ftp/user"), UserHint, true);
    // A missing key gives an empty string, which unscrambles to an empty password.
    ftp.Password = UnscramblePassword(filer->ReadString(QStringLiteral("ftp/pass"), QString(), true));
    ftp.Directory = filer->ReadString(QStringLiteral("ftp/dir"), DirHint, true);
    ftp.Web = filer->ReadString(QStringLiteral("ftp/web"), WebHint, true);

    state.LastRect.Left = filer->ReadInteger(QStringLiteral("rect/left"), 0, true);
    state.LastRect.Top = filer->ReadInteger(QStringLiteral("rect/top"), 0, true);
    state.LastRect.Right = filer->ReadInteger(QStringLiteral("rect/right"), 0, true);
    state.LastRect.Bottom = filer->ReadInteger(QStringLiteral("rect/bottom"), 0, true);

    state.Compression = SlidePosition(filer->ReadFloat(QStringLiteral("compression"), 80, true));

    // Reading with true stores the default of a missing key, so these calls make sure every scale
    // key exists in the document. ScaleBoxChanged reads the chosen value again.
    filer->ReadInteger(QStringLiteral("scale/type"), 0, true);
    filer->ReadInteger(QStringLiteral("scale/percent"), 100, true);
    filer->ReadInteger(QStringLiteral("scale/width"), 100, true);
    filer->ReadInteger(QStringLiteral("scale/height"), 100, true);
    // ScaleBoxChanged depends on ScaleIndex, so the index is set first.
    state.ScaleIndex = InList(filer->ReadInteger(QStringLiteral("scale/type"), 0, true), 4);
    ScaleBoxChanged(state);

    TWatermarkInfo& mark = state.WatermarkSettings;
    mark.Enabled = filer->ReadBool(QStringLiteral("watermark/enabled"), false, true);
    mark.FileName = filer->ReadString(QStringLiteral("watermark/file"), QString(), true);
    // The picture is loaded only for a file that exists. Otherwise Bitmap keeps whatever the state
    // already held.
    if (!mark.FileName.isEmpty() && QFileInfo(mark.FileName).isFile())
        mark.Bitmap = LoadImageFile(mark.FileName);
    mark.Grayscale = filer->ReadBool(QStringLiteral("watermark/grayscale"), false, true);
    // The value is truncated before clamping: 99.9 gives 99, 150 gives 100, and NaN gives 0.
    const double opacity = std::trunc(filer->ReadFloat(QStringLiteral("watermark/opacity"), 100, true));
    mark.Opacity = float(std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 100.0));
    mark.Position = filer->ReadInteger(QStringLiteral("watermark/position"), 0, true);
    mark.XOffset = filer->ReadInteger(QStringLiteral("watermark/x"), 0, true);
    mark.YOffset = filer->ReadInteger(QStringLiteral("watermark/y"), 0, true);

    state.TagSettings.Enabled = filer->ReadBool(QStringLiteral("tag/enabled"), false, true);
    state.TagSettings.Data = filer->ReadString(QStringLiteral("tag/data"), QString(), true);

    const QString identity = CurrentIdentity();
    // The quick-start flag and the counter are taken from the file only when the stored identity
    // matches this host and user.
    if (filer->ReadString(QStringLiteral("system/user"), QString(), true) == identity) {
        state.ShowQuickStart = filer->ReadBool(QStringLiteral("system/start"), false, true);
        state.CaptureCount = filer->ReadInteger(QStringLiteral("system/tip"), 0, true);
    } else {
        // First run, another user or a copied file: this user's own folder, the quick-start
        // dialog, and the counter as it stands.
        filer->WriteString(QStringLiteral("system/user"), identity);
        // The stored folder, which may belong to another user, is replaced by this user's default.
        // Like the other writes here, it changes only the document until the next save.
        state.DiskFolder = WithSlash(DefaultFolder());
        filer->WriteString(QStringLiteral("folder"), state.DiskFolder);
        filer->WriteBool(QStringLiteral("system/start"), true);
        state.ShowQuickStart = true;
        // CaptureCount is whatever the state held before the call, which is 0 for a new state.
        filer->WriteInteger(QStringLiteral("system/tip"), state.CaptureCount);
    }
}

void SaveSettings(TSettingsState& state)
{
    // Writes the configure page's keys. The FTP, watermark and tag keys are stored by their own
    // functions.
    IFilerPtr filer = SettingsFiler(state);
    filer->WriteInteger(QStringLiteral("capture"), state.WhatIndex);
    filer->WriteInteger(QStringLiteral("storage"), state.WhereIndex);
    filer->WriteBool(QStringLiteral("prompt"), state.Prompt);
    filer->WriteBool(QStringLiteral("autorun"), state.Autorun);
    // The autostart entry is set before the file is written, so if it raises, the file is left as
    // it was.
    SetAutorun(state.Autorun);
    filer->WriteBool(QStringLiteral("warn"), state.Warn);
    filer->WriteInteger(QStringLiteral("rect/left"), state.LastRect.Left);
    filer->WriteInteger(QStringLiteral("rect/top"), state.LastRect.Top);
    filer->WriteInteger(QStringLiteral("rect/right"), state.LastRect.Right);
    filer->WriteInteger(QStringLiteral("rect/bottom"), state.LastRect.Bottom);
    filer->WriteFloat(QStringLiteral("compression"), state.Compression);
    filer->WriteInteger(QStringLiteral("scale/type"), state.ScaleIndex);
    // Only types with a key store their edit text, and only if the trimmed text parses as an
    // integer. " 250 " stores 250, while "abc" keeps the old value.
    if (const char* key = ScaleKey(state.ScaleIndex)) {
        bool ok = false;
        const int value = state.ScaleText.trimmed().toInt(&ok);
        if (ok)
            filer->WriteInteger(QString::fromLatin1(key), value);
    }
    filer->WriteBool(QStringLiteral("system/start"), state.ShowQuickStart);
    filer->WriteInteger(QStringLiteral("system/tip"), state.CaptureCount);
    SaveSettingsFile(state);
}

void SaveSettingsFile(TSettingsState& state)
{
    // Called for its effect only: it makes sure the document and its root exist before Xml() is
    // read.
    SettingsFiler(state);
    const QString text = FormatXML(state.SettingsDocument->Xml());
    // Reparsing the formatted text keeps the document in memory equal to what goes into the file.
    state.SettingsDocument->SetXml(text);
    // The file holds the FTP password: readable by its owner only.
    WriteFileAtomic(SettingsFileName(), XmlFileBytes(text), 0600);
}

void StoreFtpStorage(TSettingsState& state)
{
    IFilerPtr filer = SettingsFiler(state);
    const TFtpStorage& ftp = state.FtpStorage;
    filer->WriteString(QStringLiteral("ftp/host"), ftp.Host);
    filer->WriteInteger(QStringLiteral("ftp/port"), ftp.Port);
    filer->WriteString(QStringLiteral("ftp/user"), ftp.User);
    // The password is scrambled on the way out, and LoadSettings unscrambles it.
    filer->WriteString(QStringLiteral("ftp/pass"), ScramblePassword(ftp.Password));
    filer->WriteString(QStringLiteral("ftp/dir"), ftp.Directory);
    filer->WriteString(QStringLiteral("ftp/web"), ftp.Web);
    SaveSettingsFile(state);
}

void StoreWatermarkSettings(TSettingsState& state)
{
    IFilerPtr filer = SettingsFiler(state);
    const TWatermarkInfo& mark = state.WatermarkSettings;
    filer->WriteBool(QStringLiteral("watermark/enabled"), mark.Enabled);
    // Only the file name is stored. LoadSettings loads the picture from it again.
    filer->WriteString(QStringLiteral("watermark/file"), mark.FileName);
    filer->WriteBool(QStringLiteral("watermark/grayscale"), mark.Grayscale);
    filer->WriteFloat(QStringLiteral("watermark/opacity"), double(mark.Opacity));
    filer->WriteInteger(QStringLiteral("watermark/position"), mark.Position);
    filer->WriteInteger(QStringLiteral("watermark/x"), mark.XOffset);
    filer->WriteInteger(QStringLiteral("watermark/y"), mark.YOffset);
    SaveSettingsFile(state);
}

void StoreTagSettings(TSettingsState& state)
{
    IFilerPtr filer = SettingsFiler(state);
    filer->WriteBool(QStringLiteral("tag/enabled"), state.TagSettings.Enabled);
    filer->WriteString(QStringLiteral("tag/data"), state.TagSettings.Data);
    SaveSettingsFile(state);
}

void SetAutorun(bool on)
{
    // The entry points at the running executable's path.
    SetAutostartEntry(QString::fromLatin1(AutorunName), on, QCoreApplication::applicationFilePath());
}

QString CurrentIdentity()
{
    return QSysInfo::machineHostName() + QLatin1Char('\\') + LogOnUserName();
}

QString TakeSetAsideNotice()
{
    // Returns the notice and leaves an empty one behind, so each notice is taken only once.
    return std::exchange(SetAsideNotice(), QString());
}

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr quint32 StartKey = 173;

quint32 NextKey(quint32 key, quint8 scrambled)
{
    // The next key depends on the scrambled byte in both directions. This lets UnscrambleBytes
    // rebuild the same key sequence from the stored bytes alone.
    return ((scrambled + key) * 46991u + 4074u) % 65536u;
}

} // namespace

QString ScrambleBytes(const QByteArray& plain)
{
    QByteArray scrambled(plain.size(), Qt::Uninitialized);
    quint32 key = StartKey;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Each plain byte is XORed with the high byte of the rolling key.
        const quint8 out = quint8(plain[i]) ^ quint8(key >> 8);
        scrambled[i] = char(out);
        key = NextKey(key, out);
    }
    // Base64's alphabet with the bytes of a group packed little-endian, no fill characters.
    QString text;
    for (qsizetype i = 0; i < scrambled.size(); i += 3) {
        // The last group may hold only one or two bytes.
        const qsizetype count = std::min<qsizetype>(3, scrambled.size() - i);
        quint32 n = 0;
        for (qsizetype j = 0; j < count; ++j)
            n |= quint32(quint8(scrambled[i + j])) << (8 * j);
        // A group of count bytes yields count + 1 characters, six bits each taken from the low
        // end. So 1 byte gives 2 characters, 2 give 3, 3 give 4, and 5 bytes become 7 characters.
        for (qsizetype j = 0; j <= count; ++j)
            text += QLatin1Char(Alphabet[(n >> (6 * j)) & 63]);
    }
    return text;
}

QByteArray UnscrambleBytes(const QString& stored)
{
    auto value = [](QChar c) {
        // A character outside the alphabet counts as 0 instead of failing. NUL is excluded because
        // strchr would find the string's terminator.
        const char* at = c.unicode() < 128 && c.unicode() ? std::strchr(Alphabet, char(c.unicode())) : nullptr;
        return at ? quint32(at - Alphabet) : 0u;
    };
    QByteArray scrambled;
    for (qsizetype i = 0; i < stored.size(); i += 4) {
        const qsizetype count = std::min<qsizetype>(4, stored.size() - i);
        quint32 n = 0;
        for (qsizetype j = 0; j < count; ++j)
            n |= value(stored[i + j]) << (6 * j);
        // A final single character holds no whole byte and is dropped.
        for (qsizetype j = 0; j < count - 1; ++j)
            scrambled.append(char((n >> (8 * j)) & 0xFF));
    }
    QByteArray plain(scrambled.size(), Qt::Uninitialized);
    quint32 key = StartKey;
    // The key advances on the stored byte, mirroring ScrambleBytes.
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const quint8 in = quint8(scrambled[i]);
        plain[i] = char(in ^ quint8(key >> 8));
        key = NextKey(key, in);
    }
    return plain;
}

QString ScramblePassword(const QString& plain)
{
    // Encoding to UTF-8 first lets any character survive the byte-wise scramble.
    return ScrambleBytes(plain.toUtf8());
}

QString UnscramblePassword(const QString& stored)
{
    return QString::fromUtf8(UnscrambleBytes(stored));
}
