#pragma once

#include "catalog/Catalog.h"
#include "output/CaptureDestination.h"
#include "settings/SettingsDocument.h"
#include "transfer/TransferWindow.h"

#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class TBanner;
class TBatchController;
class TConfigurePage;
class TIndeterminateProgress;
class TCaptureBridge;
class TCaptureRun;
class TKeyGrab;
class TOrganizePage;
class TOrganizePageBridge;
class TOrganizerBridge;
class TTerminalService;
class TTransferBridge;
class TUploadController;

// The program's hub: created hidden with its tray icon, shown beside the notification area,
// hidden by its close box, OK and Cancel, closed for real only by "Exit" or the end of the
// session, and saved on the way out. Its handlers stay thin; the pages, the transfers and the
// documents do the work.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // True means the next close request ends the program; false means it only hides the window.
    bool Closing = false;

    // Registers Ctrl+Shift+F12 when enable is set and the program runs with the hotkey switch;
    // otherwise releases it.
    void SetHotkey(bool enable);
    // Kind: 0 information, 1 warning, 2 error, 3 none. Shown for 3000 ms.
    void ShowBalloon(int kind, const QString& title, const QString& text);
    void ShowNearTray();
    // A short confirmation for the status line; it clears itself after 3.5 seconds.
    void ShowStatus(const QString& text);
    QString StatusText;
    // The status line.
    void SetProgress(TTransferProgress status, const QString& text);
    void SetProgressText(const QString& text);
    QString ProgressText() const;
    TTransferProgress ProgressStatus() const;

    // The FTP settings dialog on the current settings; on OK they are replaced and saved.
    // synchronize: in, whether the box is offered; out, whether it was ticked.
    bool EditFtpSettings(bool showSynchronize, bool& synchronize);

    // What the selection frame offers, in StorageKind order; set at creation by SetDestinations.
    TCaptureDestinations Destinations;
    void SetDestinations();

    // WM_CAPTURE: asks for one capture from the event loop, never from inside the caller.
    // modifiers (KeyModifiers bits): Shift asks for a name, Alt starts from the active window.
    void PostCapture(std::uint16_t modifiers = 0);
    // Why a capture asked for now would be refused (one is open, or a transfer runs); empty if none.
    QString CaptureRefusal() const;
    // The end of the log-on (SIGTERM, SIGHUP, the session manager): close for real.
    void EndSession();
    // Print Screen cannot be ours (another program holds it, or there is no X11 keyboard to
    // grab): say so once per run, and how to bind "pixshelf -capture" instead.
    void TellPrintScreenUnavailable(bool takenByAnother);

    int CaptureRequestCount() const { return m_captureRequests; }
    bool AnyTransferBusy() const;

    // The settings document and the live values of the configure page.
    TSettingsState Settings;
    // The catalog of kept captures with the organizer's view of it.
    std::unique_ptr<TCatalog> Catalog;
    // Batches handed over by later starts ("-add", "-upload", "-sync"), run against Catalog.
    std::unique_ptr<TTerminalService> Terminal;
    // The upload of the last capture with its retry, and the drop batches and synchronize.
    std::unique_ptr<TUploadController> Upload;
    std::unique_ptr<TBatchController> Batches;

    TBanner* Banner = nullptr;
    QStackedWidget* BannerBook = nullptr;
    TOrganizePage* OrganizePage = nullptr;
    TConfigurePage* ConfigurePage = nullptr;
    QFrame* Bar = nullptr;
    TIndeterminateProgress* Progress = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* TipTimer = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* ManageMenuItem = nullptr;
    QAction* ExitMenuItem = nullptr;

signals:
    // The window closed for real: the program's event loop ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildWindow();
    void BuildTray();
    // Creation step: the settings document and the catalog are read here. What the user must
    // learn about them (a damaged file set aside) waits in m_notices for the tray icon.
    void LoadDocuments();
    // Destruction step: everything kept across runs is written here. A failure is reported and
    // does not keep the other document from being saved.
    void SaveDocuments();
    void ShowNotices();
    void CancelTransfers();
    // A save while the window runs failed: said in the status line, or a balloon when hidden.
    void ReportSaveFailure(const QString& text);

    void Capture(std::uint16_t modifiers);
    void TrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void ManageMenuItemClick();
    void ExitMenuItemClick();
    void OKButtonClick();
    void CancelButtonClick();
    void TipTimerTimer();
    void FtpOptions();

    std::unique_ptr<TOrganizerBridge> m_organizerHost;
    std::unique_ptr<TCaptureBridge> m_captureHost;
    std::unique_ptr<TCaptureRun> m_capture;
    std::unique_ptr<TOrganizePageBridge> m_pageHost;
    std::unique_ptr<TTransferBridge> m_transferHost;
    QStringList m_notices;
    QPointer<TKeyGrab> m_hotkey;
    bool m_placeWithFrame = false; // placed before the window manager framed the window
    bool m_captureTarget = false; // the Print Screen trigger posts to this window
    bool m_toldPrintUnavailable = false;
    int m_captureRequests = 0;
};
