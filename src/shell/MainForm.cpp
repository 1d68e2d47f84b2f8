#include "shell/MainForm.h"

#include "platform/KeyGrab.h"
#include "shell/OrganizerBridge.h"
#include "transfer/FtpAction.h"
#include "transfer/TerminalService.h"
#include "settings/AppPaths.h"
#include "settings/CommandLine.h"
#include "widgets/Pictures.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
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
    setFixedSize(376, 448);
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QStringLiteral("Pixshelf"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);

    LoadDocuments();

    TrayIcon = new QSystemTrayIcon(PixshelfIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Pixshelf"));
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    ManageMenuItem = PopupMenu->addAction(QStringLiteral("Manage Snapshots"));
    ManageMenuItem->setObjectName(QStringLiteral("ManageMenuItem"));
    PopupMenu->setDefaultAction(ManageMenuItem); // drawn bold
    PopupMenu->addSeparator();
    ExitMenuItem = PopupMenu->addAction(QStringLiteral("Exit"));
    ExitMenuItem->setObjectName(QStringLiteral("ExitMenuItem"));
    TrayIcon->setContextMenu(PopupMenu);
    connect(ManageMenuItem, &QAction::triggered, this, &TMainForm::ManageMenuItemClick);
    connect(ExitMenuItem, &QAction::triggered, this, &TMainForm::ExitMenuItemClick);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TMainForm::TrayIconActivated);

    // Become the target of the Print Screen trigger; its key-up arrives as a queued request.
    if (TKeyGrab* hook = PrintScreenHook()) {
        connect(hook, &TKeyGrab::Activated, this, [this] {
            if (m_captureTarget)
                PostCapture();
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
    WriteLog(QStringLiteral("FormCreate"));
}

void TMainForm::FormDestroy()
{
    SetHotkey(false);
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
    return Terminal && Terminal->Busy(); // forwarded runs count as transfers
}

void TMainForm::CancelTransfers()
{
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
    static const QSystemTrayIcon::MessageIcon icons[] = {
        QSystemTrayIcon::Information, QSystemTrayIcon::Warning, QSystemTrayIcon::Critical,
        QSystemTrayIcon::NoIcon};
    const QSystemTrayIcon::MessageIcon icon = kind >= 0 && kind <= 3 ? icons[kind] : QSystemTrayIcon::NoIcon;
    TrayIcon->showMessage(title.left(63), text.left(255), icon, 3000);
}

void TMainForm::ShowNearTray()
{
    if (isHidden()) {
        const QRect tray = TrayIcon->geometry();
        if (tray.isValid()) {
            // Next to the icon, inside the screen it is on.
            const QRect area = screen()->availableGeometry();
            QPoint corner(tray.right() - width() - 8, tray.top() - height() - 8);
            corner.setX(qBound(area.left(), corner.x(), area.right() - width()));
            corner.setY(qBound(area.top(), corner.y(), area.bottom() - height()));
            move(corner);
        }
        show();
    }
    raise();
    activateWindow();
}

void TMainForm::ShowStatus(const QString& text)
{
    // The status line comes with the window's pages; until then the text shows as the tray
    // icon's tooltip for the same 3.5 seconds.
    StatusText = text;
    TrayIcon->setToolTip(text);
    QTimer::singleShot(3500, this, [this, text] {
        if (StatusText == text)
            TrayIcon->setToolTip(QStringLiteral("Pixshelf"));
    });
}

void TMainForm::PostCapture()
{
    QMetaObject::invokeMethod(this, &TMainForm::Capture, Qt::QueuedConnection);
}

void TMainForm::Capture()
{
    ++m_captureRequests;
    WriteLog(QStringLiteral("WM_CAPTURE"));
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
    const QString text = (takenByAnother
                              ? QStringLiteral("Another program uses the Print Screen key.")
                              : QStringLiteral("Pixshelf cannot watch the Print Screen key on this desktop."))
        + QStringLiteral(" To capture with it, bind the command \"pixshelf -capture\" to Print Screen "
                         "in your desktop's keyboard settings.");
    WriteLog(takenByAnother ? QStringLiteral("Print Screen is taken")
                            : QStringLiteral("Print Screen cannot be grabbed"));
    std::fprintf(stderr, "pixshelf: %s\n", qPrintable(text));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ShowBalloon(1, QStringLiteral("Pixshelf"), text);
    } else {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pixshelf"), text,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("PrintUnavailableMessage"));
        box->open();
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
    // The "Organize" page is selected here once the pages exist.
    ShowNearTray();
}

void TMainForm::ExitMenuItemClick()
{
    Closing = !AnyTransferBusy();
    CancelTransfers();
    close();
}
