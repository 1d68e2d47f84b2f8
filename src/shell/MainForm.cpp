#include "shell/MainForm.h"

#include "capture/CaptureRun.h"
#include "platform/KeyGrab.h"
#include "settings/AppPaths.h"
#include "settings/CommandLine.h"
#include "shell/Banner.h"
#include "shell/CaptureBridge.h"
#include "shell/ConfigFtpForm.h"
#include "shell/ConfigurePage.h"
#include "shell/GettingStartedForm.h"
#include "shell/NearTray.h"
#include "shell/OrganizePage.h"
#include "shell/OrganizerBridge.h"
#include "shell/TransferBridge.h"
#include "shell/Tray.h"
#include "transfer/BatchController.h"
#include "transfer/FtpAction.h"
#include "transfer/TerminalService.h"
#include "transfer/UploadController.h"
#include "widgets/IndeterminateProgress.h"
#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent)
{
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::FormCreate()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(PixshelfIcon());
    // A fixed-size dialog-style window: a close box, no minimize or maximize box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);

    LoadDocuments();
    SetDestinations();
    // The controllers come before the window: the Organize page runs the drop batches.
    m_transferHost = std::make_unique<TTransferBridge>(*this);
    Upload = std::make_unique<TUploadController>(*m_transferHost, *Catalog);
    Batches = std::make_unique<TBatchController>(*m_transferHost, *Catalog);
    BuildWindow();
    BuildTray();
    m_captureHost = std::make_unique<TCaptureBridge>(*this);
    m_capture = std::make_unique<TCaptureRun>(*m_captureHost);

    // Become the target of the Print Screen trigger; its key-up arrives as a queued request.
    if (TKeyGrab* hook = PrintScreenHook()) {
        connect(hook, &TKeyGrab::Activated, this, [this](std::uint16_t modifiers) {
            if (m_captureTarget)
                PostCapture(modifiers);
        });
        // A keyboard change can hand Print to another program.
        connect(hook, &TKeyGrab::ResultChanged, this, [this](TKeyGrab::TResult result) {
            if (result == TKeyGrab::TResult::grTaken)
                TellPrintScreenUnavailable(true);
        });
        m_captureTarget = true;
    }

    SetHotkey(true);
    setWindowTitle(QString());
    Closing = false;

    // Shown in any case: a notification area that starts after us still gets the icon.
    TrayIcon->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area a hidden window could never be reached.
        WriteLog(QStringLiteral("No notification area: showing the window"));
        show();
    }
    ShowNotices();
    if (Settings.ShowQuickStart) {
        // Beside the hidden window, not modal; it frees itself when closed.
        auto* quickStart = new TGettingStartedForm(
            [this] { ShowNearTray(); }, [this](bool show) { Settings.ShowQuickStart = show; });
        quickStart->show();
    }
    WriteLog(QStringLiteral("FormCreate"));
}

void TMainForm::SetDestinations()
{
    const qreal ratio = devicePixelRatioF();
    Destinations = { { DestinationIcon(TStoragePicture::FtpSite, ratio), QStringLiteral("web | ") },
        { DestinationIcon(TStoragePicture::Clipboard, ratio), QStringLiteral("clipboard | ") },
        { DestinationIcon(TStoragePicture::HardDrive, ratio), QStringLiteral("disk | ") } };
}

void TMainForm::BuildWindow()
{
    const int unit = fontMetrics().averageCharWidth();
    const auto du = [unit](int designUnits) { return designUnits * unit / 6; };

    Banner = new TBanner(this);
    BannerBook = new QStackedWidget(this);
    BannerBook->setObjectName(QStringLiteral("BannerBook"));
    BannerBook->setMinimumSize(du(360), du(313));
    m_pageHost = std::make_unique<TOrganizePageBridge>(*this);
    OrganizePage = new TOrganizePage(*Catalog, *Batches, *m_transferHost, *m_pageHost, BannerBook);
    m_organizerHost->SetList(OrganizePage->List);
    ConfigurePage = new TConfigurePage(Settings, BannerBook);
    BannerBook->addWidget(OrganizePage);
    BannerBook->addWidget(ConfigurePage);
    connect(Banner, &TBanner::ItemChanged, BannerBook, &QStackedWidget::setCurrentIndex);
    connect(Banner->FeedbackLabel, &QPushButton::clicked, this,
        [] { QDesktopServices::openUrl(QUrl(FeedbackAddress())); });
    connect(Banner->VersionLabel, &QPushButton::clicked, this,
        [] { QDesktopServices::openUrl(QUrl(VersionAddress())); });
    connect(ConfigurePage, &TConfigurePage::StatusCleared, this,
        [this] { SetProgress(TTransferProgress::None, QString()); });
    connect(ConfigurePage, &TConfigurePage::FtpOptionsRequested, this, &TMainForm::FtpOptions);
    connect(ConfigurePage, &TConfigurePage::SaveFailed, this, &TMainForm::ReportSaveFailure);

    Bar = new QFrame(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setFrameShape(QFrame::StyledPanel);
    Progress = new TIndeterminateProgress(Bar);
    Progress->setObjectName(QStringLiteral("Progress"));
    OKButton = new QPushButton(QStringLiteral("OK"), Bar);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), Bar);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* button : { OKButton, CancelButton })
        button->setMinimumSize(du(75), du(25));
    connect(OKButton, &QPushButton::clicked, this, &TMainForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TMainForm::CancelButtonClick);

    auto* barRow = new QHBoxLayout(Bar);
    barRow->setContentsMargins(du(8), du(6), du(8), du(7));
    barRow->setSpacing(du(4));
    barRow->addWidget(Progress, 1);
    barRow->addWidget(OKButton);
    barRow->addWidget(CancelButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Banner);
    auto* book = new QVBoxLayout;
    book->setContentsMargins(du(8), du(8), du(8), du(8));
    book->addWidget(BannerBook);
    column->addLayout(book, 1);
    column->addWidget(Bar);
    setFixedSize(sizeHint());

    TipTimer = new QTimer(this);
    TipTimer->setObjectName(QStringLiteral("TipTimer"));
    TipTimer->setInterval(3500);
    connect(TipTimer, &QTimer::timeout, this, &TMainForm::TipTimerTimer);
    TipTimer->start();
    SetProgress(TTransferProgress::None, QString());
}

void TMainForm::BuildTray()
{
    const TTray tray = CreateTray(this);
    TrayIcon = tray.Icon;
    PopupMenu = tray.PopupMenu;
    ManageMenuItem = tray.ManageMenuItem;
    ExitMenuItem = tray.ExitMenuItem;
    connect(ManageMenuItem, &QAction::triggered, this, &TMainForm::ManageMenuItemClick);
    connect(ExitMenuItem, &QAction::triggered, this, &TMainForm::ExitMenuItemClick);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TMainForm::TrayIconActivated);
}

void TMainForm::FormDestroy()
{
    SetHotkey(false);
    m_capture.reset();
    // Runs still going stop at their next check; waiting for them keeps what they stored.
    CancelTransfers();
    Upload.reset();
    Batches.reset();
    Terminal.reset(); // waits for forwarded runs (canceled when the session ends); each is saved and answered
    SaveDocuments();
    // Remote deletes and renames started by the item commands get a moment to finish.
    WaitForRemoteFileThreads(5000);
    WriteLog(QStringLiteral("FormDestroy"));
}

void TMainForm::LoadDocuments()
{
    LoadSettings(Settings);
    if (const QString notice = TakeSetAsideNotice(); !notice.isEmpty())
        m_notices << notice;
    m_organizerHost = std::make_unique<TOrganizerBridge>(*this);
    Catalog = std::make_unique<TCatalog>(m_organizerHost.get());
    Catalog->LoadCatalog();
    if (!Catalog->DamagedNotice().isEmpty())
        m_notices << Catalog->DamagedNotice();
    for (const QString& notice : TakeKeptNotices()) {
        WriteLog(notice); // met by a run without a window, which could only print it
        m_notices << notice;
    }
    Catalog->Sort();
    Terminal = std::make_unique<TTerminalService>(*Catalog, [this] { return Settings; });
}

void TMainForm::SaveDocuments()
{
    const auto report = [](const char* what, const std::exception& error) {
        // The window is going away (often at the end of the session): the terminal and the
        // trace log are the places left to say it.
        const QString text = QStringLiteral("Could not save the %1: %2")
                                 .arg(QString::fromLatin1(what), QString::fromUtf8(error.what()));
        WriteLog(text);
        std::fprintf(stderr, "pixshelf: %s\n", qPrintable(text));
    };
    try {
        SaveSettings(Settings);
    } catch (const std::exception& error) {
        report("settings", error);
    }
    try {
        if (Catalog)
            Catalog->SaveCatalog();
    } catch (const std::exception& error) {
        report("catalog", error);
    }
}

void TMainForm::ShowNotices()
{
    // The documents wrote their notices to the trace log already; here the user sees them.
    for (const QString& notice : std::as_const(m_notices))
        ShowBalloon(1, QStringLiteral("Pixshelf"), notice);
    m_notices.clear();
}

bool TMainForm::AnyTransferBusy() const
{
    // Forwarded terminal runs count as transfers.
    return (Upload && Upload->Upload.Busy()) || (Batches && Batches->Busy())
        || (Terminal && Terminal->Busy());
}

void TMainForm::CancelTransfers()
{
    if (Upload)
        Upload->Upload.Cancel();
    if (Batches) {
        Batches->FtpImport.Cancel();
        Batches->DiskImport.Cancel();
        Batches->Synchronize.Cancel();
    }
    if (Terminal)
        Terminal->Cancel();
}

void TMainForm::SetHotkey(bool enable)
{
    if (enable && FindCmdLineSwitch(QStringLiteral("hotkey"))) {
        if (!m_hotkey) {
            m_hotkey = CreateCaptureHotkey(this);
            connect(m_hotkey, &TKeyGrab::Activated, this, &TMainForm::PostCapture);
        }
        // A hotkey another program holds is not reported; the trace says so.
        if (m_hotkey->Grab() != TKeyGrab::TResult::grGrabbed)
            WriteLog(QStringLiteral("Ctrl+Shift+F12 could not be registered"));
    } else if (m_hotkey) {
        delete m_hotkey;
    }
}

void TMainForm::ShowBalloon(int kind, const QString& title, const QString& text)
{
    ShowTrayBalloon(*TrayIcon, kind, title, text);
}

void TMainForm::ShowNearTray()
{
    if (isHidden()) {
        PlaceNearTray(*this, TrayIcon->geometry());
        // The window manager's frame is known only once it framed the window: the first time,
        // the window is placed again when the frame arrives (moveEvent).
        m_placeWithFrame = frameGeometry().size() == size();
        show();
    }
    raise();
    activateWindow();
}

void TMainForm::ShowStatus(const QString& text)
{
    TipTimer->stop();
    StatusText = text;
    SetProgress(TTransferProgress::None, text);
    TipTimer->start();
}

void TMainForm::TipTimerTimer()
{
    TipTimer->stop();
    if (ProgressText() == StatusText)
        SetProgress(TTransferProgress::None, QString());
}

void TMainForm::SetProgress(TTransferProgress status, const QString& text)
{
    static const TProgressStatus states[] = { psNone, psReady, psBusy, psError };
    Progress->SetStatus(states[int(status)]);
    Progress->SetCaption(text);
}

void TMainForm::SetProgressText(const QString& text)
{
    Progress->SetCaption(text);
}

QString TMainForm::ProgressText() const
{
    return Progress->Caption();
}

TTransferProgress TMainForm::ProgressStatus() const
{
    switch (Progress->Status()) {
    case psReady:
        return TTransferProgress::Ready;
    case psBusy:
        return TTransferProgress::Busy;
    case psError:
        return TTransferProgress::Error;
    default:
        return TTransferProgress::None;
    }
}

void TMainForm::ReportSaveFailure(const QString& text)
{
    const QString message = QStringLiteral("The settings could not be saved: ") + text;
    WriteLog(message);
    if (isVisible())
        SetProgress(TTransferProgress::Error, message);
    else
        ShowBalloon(bkError, QStringLiteral("Pixshelf"), message);
}

bool TMainForm::EditFtpSettings(bool showSynchronize, bool& synchronize)
{
    TFtpStorage storage = Settings.FtpStorage;
    synchronize = showSynchronize;
    if (!ShowFtpSettings(this, storage, synchronize))
        return false;
    Settings.FtpStorage = storage;
    try {
        StoreFtpStorage(Settings);
    } catch (const std::exception& error) {
        // The new settings are used all the same; only keeping them failed.
        ReportSaveFailure(QString::fromUtf8(error.what()));
    }
    return true;
}

void TMainForm::FtpOptions()
{
    bool synchronize = true;
    if (EditFtpSettings(true, synchronize) && synchronize)
        Batches->StartSynchronize();
}

void TMainForm::PostCapture(std::uint16_t modifiers)
{
    QMetaObject::invokeMethod(
        this, [this, modifiers] { Capture(modifiers); }, Qt::QueuedConnection);
}

QString TMainForm::CaptureRefusal() const
{
    return m_capture ? m_capture->Refusal() : QString();
}

void TMainForm::Capture(std::uint16_t modifiers)
{
    ++m_captureRequests;
    WriteLog(QStringLiteral("WM_CAPTURE"));
    m_capture->RunCapture(modifiers);
}

void TMainForm::EndSession()
{
    Closing = true;
    CancelTransfers(); // stopped before their next file; what they stored is saved on the way out
    close();
}

void TMainForm::TellPrintScreenUnavailable(bool takenByAnother)
{
    if (m_toldPrintUnavailable)
        return;
    m_toldPrintUnavailable = true;
    const QString text
        = (takenByAnother ? QStringLiteral("Another program uses the Print Screen key.")
                          : QStringLiteral("Pixshelf cannot watch the Print Screen key on this desktop."))
        + QStringLiteral(" To capture with it, bind the command \"pixshelf -capture\" to Print Screen "
                         "in your desktop's keyboard settings.");
    WriteLog(takenByAnother ? QStringLiteral("Print Screen is taken")
                            : QStringLiteral("Print Screen cannot be grabbed"));
    std::fprintf(stderr, "pixshelf: %s\n", qPrintable(text));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ShowBalloon(1, QStringLiteral("Pixshelf"), text);
    } else {
        // Without a parent, so centred on the screen: the window has no place of its own until the
        // window manager gives it one.
        auto* box = new TMessageForm(QStringLiteral("Pixshelf"), text, mkWarning, mbOK);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("PrintUnavailableMessage"));
        connect(this, &QObject::destroyed, box, [box] { delete box; });
        box->show();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Closing) {
        m_captureTarget = false; // no more requests from the Print Screen trigger
        event->accept();
        emit Closed();
    } else {
        event->ignore();
        hide();
    }
    Closing = true;
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_placeWithFrame && isVisible() && frameGeometry().size() != size()) {
        m_placeWithFrame = false;
        PlaceNearTray(*this, TrayIcon->geometry());
    }
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is Cancel, as in any dialog-style window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && CancelButton->isEnabled())
        CancelButton->click();
    else
        QWidget::keyPressEvent(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    Closing = false;
    QWidget::showEvent(event);
}

void TMainForm::TrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        ShowNearTray();
    else if (reason == QSystemTrayIcon::DoubleClick)
        ManageMenuItem->trigger();
}

void TMainForm::ManageMenuItemClick()
{
    Banner->SetItemIndex(0);
    ShowNearTray();
}

void TMainForm::ExitMenuItemClick()
{
    Closing = !AnyTransferBusy();
    CancelTransfers();
    close();
}

void TMainForm::OKButtonClick()
{
    Closing = false;
    try {
        SaveSettings(Settings);
    } catch (const std::exception& error) {
        // The window stays, with the changes, so the user sees what happened.
        ReportSaveFailure(QString::fromUtf8(error.what()));
        return;
    }
    close();
}

void TMainForm::CancelButtonClick()
{
    if (Batches->Cancel())
        return;
    Closing = false;
    LoadSettings(Settings); // throws away the changes made on the configure page
    ConfigurePage->LoadFromState();
    close();
}
