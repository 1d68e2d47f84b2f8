/*
 * Carries one capture from the request to its destination. RunCapture checks Refusal, bumps the
 * capture count, marks the run busy and turns the hotkey off. It then builds the starting frame
 * from the capture kind and the last rectangle, calls the snapshot function, keeps the final
 * rectangle and switches on the chosen destination. The FTP site and the disk both go through
 * PrepareFile, which sets the catalog's FilePath and ExistingItem. The disk path then copies that
 * file into the configured folder, records it and puts it on the clipboard.
 */
#include "capture/CaptureRun.h"

#include "capture/CaptureManager.h"
#include "capture/InitialFrame.h"
#include "catalog/Catalog.h"
#include "output/Clipboard.h"
#include "output/PrepareFile.h"
#include "platform/KeyGrab.h"
#include "platform/NewFile.h"
#include "settings/AppPaths.h"
#include "transfer/BatchController.h"
#include "transfer/TerminalCommand.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

// Ends the run's span however it ends: the busy flag, the hotkey.
struct TRunSpan
{
    TCaptureHost& host;
    bool& capturing;
    // Runs whenever RunCapture leaves after the span is built, by return or by an exception from
    // PrepareFile, so the busy flag and the hotkey are always restored.
    ~TRunSpan()
    {
        capturing = false;
        host.SetHotkey(true);
        WriteLog(QStringLiteral("Capture ended"));
    }
};

} // namespace

TCaptureRun::TCaptureRun(TCaptureHost& host, TSnapshotFunction snapshot)
    : m_host(host)
    , m_snapshot(snapshot ? std::move(snapshot)
                          : [this](QImage& bitmap, const QString& label, QRect& rect, int& destination) {
                                // The default snapshot hands CaptureSnapshot this run's window
                                // pool, so the frozen-screen windows are kept between captures.
                                return CaptureSnapshot(bitmap, label, rect, destination, &m_windows);
                            })
{
    SetDestinations(m_host.DestinationList());
    // The count is read live from the settings, so TipWanted turns false once CaptureCount reaches
    // TipCaptures, even for these same decorations.
    m_decorations = std::make_unique<TCaptureDecorations>(
        [this] { return m_host.Settings().CaptureCount; }, m_host.CaptureTip(), m_host.CaptureLogo());
}

TCaptureRun::~TCaptureRun() = default;

QString TCaptureRun::Refusal() const
{
    if (m_capturing)
        return QStringLiteral("a capture is already open");
    if (m_host.TransfersBusy())
        return QStringLiteral("a transfer is running");
    return {};
}

void TCaptureRun::RunCapture(std::uint16_t modifiers)
{
    if (!Refusal().isEmpty())
        return;
    TSettingsState& settings = m_host.Settings();
    // Reset so the new capture's first selection report counts as a change and places the tip
    // afresh.
    m_decorations->TipPlacement = tpHidden;
    // Counted before the snapshot: at 18 before the run, the count is 19 and the tip shows; at 19
    // it becomes 20 and the tip does not.
    ++settings.CaptureCount;
    const bool forcePrompt = modifiers & KeyModifiers::Shift;
    const bool activeWindow = modifiers & KeyModifiers::Alt;
    m_host.AbandonInlineEdit();

    m_capturing = true;
    m_host.SetHotkey(false);
    // Built only after the flag and hotkey change, so its destructor undoes exactly these.
    TRunSpan span { m_host, m_capturing };

    QImage bitmap;
    // Alt overrides the configured capture kind with the active window.
    const int kind = activeWindow ? ckWindow : settings.WhatIndex;
    QRect rect = InitialFrame(kind, RectFromLast(settings.LastRect));
    int destination = settings.WhereIndex;
    const QString label = QStringLiteral("%w x %h") + ScaleDescription(BatchSettingsFrom(settings).Scale);
    // rect and destination go in as the starting values and come back as the user's choices.
    const bool accepted = m_snapshot(bitmap, label, rect, destination);
    // Kept whatever happens next, so the next rectangle capture starts here.
    settings.LastRect = LastFromRect(rect);
    if (!accepted)
        return;

    // The destination chosen in the frame becomes the one for later captures too.
    m_host.SetWhereIndex(destination);
    switch (destination) {
    case skFtp:
        if (PrepareFile(bitmap, forcePrompt))
            m_host.UploadLastCapture();
        break;
    case skClipboard:
        SendToClipboard(bitmap);
        break;
    case skDisk:
        SaveToDisk(bitmap, forcePrompt);
        break;
    // Any other index accepts the capture and sends it nowhere.
    default:
        break;
    }
}

void TCaptureRun::SendToClipboard(const QImage& bitmap)
{
    const TBatchSettings values = BatchSettingsFrom(m_host.Settings());
    CopyBitmapToClipboard(PrepareClipboardImage(bitmap, values.Watermark, values.Scale));
}

bool TCaptureRun::PrepareFile(const QImage& bitmap, bool forcePrompt)
{
    TCatalog* catalog = m_host.Catalog();
    // Without a catalog nothing is prepared, so FTP and disk captures stop here.
    if (!catalog)
        return false;
    const TSettingsState& settings = m_host.Settings();
    const TBatchSettings values = BatchSettingsFrom(settings);
    TPrepareOptions options;
    options.Scale = values.Scale;
    options.Quality = values.Quality;
    options.Tag = values.Tags;
    // Points at the local values, which live until PrepareFile returns.
    options.Watermark = &values.Watermark;
    options.Prompt = settings.Prompt || forcePrompt;
    options.WarnOverwrite = settings.Warn;
    options.AskName = [this](const QString& preset) { return m_host.AskName(preset); };
    options.ConfirmOverwrite = [this] { return m_host.ConfirmOverwrite(); };
    options.FindItem = [catalog](const QString& name) { return bool(catalog->FindItem(name)); };

    // Cleared first, so a declined or failed preparation leaves no earlier file behind.
    catalog->FilePath.clear();
    catalog->ExistingItem.reset();
    const TPrepareResult result = ::PrepareFile(bitmap, options);
    if (!result.ok()) {
        // A declined name or overwrite is the user's choice; anything else is a fault to show.
        if (!result.Error.isEmpty())
            throw std::runtime_error(result.Error.toStdString());
        return false;
    }
    catalog->FilePath = result.FilePath;
    if (result.ExistingItem)
        catalog->ExistingItem = catalog->FindItem(result.StoredName);
    return true;
}

void TCaptureRun::SaveToDisk(const QImage& bitmap, bool forcePrompt)
{
    if (!PrepareFile(bitmap, forcePrompt))
        return;
    // Non-null here, since PrepareFile returned true only with a catalog.
    TCatalog& catalog = *m_host.Catalog();
    QString folder = m_host.Settings().DiskFolder;
    // Example: the folder "/home/u/pics" becomes "/home/u/pics/", and the copy "/home/u/pics/"
    // plus the prepared file's name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString copy = folder + QFileInfo(catalog.FilePath).fileName();
    // A copy that did not arrive is not recorded: the prepared file stays where it is.
    if (folder.isEmpty() || !QDir().mkpath(folder) || !CopyFileAsNew(catalog.FilePath, copy)) {
        m_host.ShowSaveError(QStringLiteral("Could not save pixshelf file"));
        return;
    }
    // The record first: the clipboard starts a picture encoding in the background, which would
    // slow the thumbnail down.
    catalog.AddRecord(QStringLiteral("disk"));
    CopyImageFileToClipboard(copy);
}
