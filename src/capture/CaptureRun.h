#pragma once

#include "capture/CaptureDecorations.h"
#include "capture/CaptureWindow.h"
#include "capture/SnapGrabber.h"
#include "settings/SettingsDocument.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCatalog;

// The "Where" box's choices: where a capture goes.
enum TStorageKind { skFtp = 0, skClipboard = 1, skDisk = 2 };

// What a capture run needs from the main window: its live settings, its catalog, the questions it
// asks, its status line, the upload and the pictures. Every entry has a harmless default, so the
// run also works without a window (tests, tools); the window overrides them.
class TCaptureHost
{
public:
    virtual ~TCaptureHost() = default;

    // The configure page's values and the window's fields (the capture count, the last rectangle).
    virtual TSettingsState& Settings() { return m_settings; }
    // The catalog that disk captures are recorded in; none without a window.
    virtual TCatalog* Catalog() { return nullptr; }
    // A capture waits: the window's upload or synchronize runs, or a run a terminal asked for.
    virtual bool TransfersBusy() { return false; }
    // An inline rename in the organizer list is dropped: its editor hidden, nothing applied.
    virtual void AbandonInlineEdit() { }
    virtual void SetHotkey(bool enable) { (void)enable; }
    // The Where box set to index, with its change handler run.
    virtual void SetWhereIndex(int index)
    {
        Settings().WhereIndex = index;
        WhereBoxChanged(Settings());
    }
    // The name prompt with the preset; nullopt when cancelled. Without a window nobody answers.
    virtual std::optional<QString> AskName(const QString& preset)
    {
        (void)preset;
        return std::nullopt;
    }
    // "Do you want to overwrite the pixshelf?": true only for Yes.
    virtual bool ConfirmOverwrite() { return false; }
    // Sends the catalog's FilePath to the FTP site in the background.
    virtual void UploadLastCapture() { }
    // The status line in its error state with text.
    virtual void ShowSaveError(const QString& text) { (void)text; }

    // The pictures: the destination list in StorageKind order, the tip and the logo (null: none).
    virtual TCaptureDestinations DestinationList() { return {}; }
    virtual QImage CaptureTip() { return {}; }
    virtual QImage CaptureLogo() { return {}; }

private:
    TSettingsState m_settings;
};

// Freezes the screens and lets the user choose; true when accepted (see CaptureSnapshot).
using TSnapshotFunction
    = std::function<bool(QImage& bitmap, const QString& labelFormat, QRect& rect, int& destination)>;

// The capture run the main window starts for every request: the starting frame, the frozen
// screens with the frame, and the chosen destination (the FTP site, the clipboard, the disk
// folder). Creating it hands the frame its destinations and registers the decorations.
class TCaptureRun
{
public:
    explicit TCaptureRun(TCaptureHost& host, TSnapshotFunction snapshot = {});
    ~TCaptureRun();
    TCaptureRun(const TCaptureRun&) = delete;
    TCaptureRun& operator=(const TCaptureRun&) = delete;

    // One capture. modifiers (KeyModifiers bits): Shift asks for a name, Alt starts from the active
    // window. Refused silently while a capture or a transfer runs. Errors are raised after the
    // clean-up (the window's error display shows them).
    void RunCapture(std::uint16_t modifiers = 0);
    bool Capturing() const { return m_capturing; }
    // Why RunCapture would refuse now (a capture is open, a transfer runs); empty when it would run.
    QString Refusal() const;

    TCaptureDecorations& Decorations() { return *m_decorations; }

private:
    void SendToClipboard(const QImage& bitmap);
    void SaveToDisk(const QImage& bitmap, bool forcePrompt);
    // The named JPEG in the temporary folder, set as the catalog's FilePath; false when the user
    // declined or nothing could be prepared.
    bool PrepareFile(const QImage& bitmap, bool forcePrompt);

    TCaptureHost& m_host;
    TSnapshotFunction m_snapshot;
    std::unique_ptr<TCaptureDecorations> m_decorations;
    TCaptureWindowPool m_windows;
    bool m_capturing = false;
};
