/*
 * Edits a copy of the FTP settings in a form and can test them against the server before they are
 * accepted. Typed gathers the trimmed fields, with the port checked by ValidatePort, and StartTest
 * hands them to a TFtpTest whose OnComplete lands in TestComplete. From StartTest to the report,
 * and while another test is queued, OK, Cancel, Escape and the close box are all refused. Pressing
 * Test during a run sets m_testAgain, and a new test then starts after the report. ShowFtpSettings
 * copies the result back only on OK.
 */
#include "shell/ConfigFtpForm.h"

#include "transfer/FtpUpload.h"
#include "widgets/IndeterminateProgress.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* AddEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLabel* AddLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    // The buddy also makes the label's mnemonic key move focus to the edit.
    label->setBuddy(buddy); // also names the edit for screen readers
    return label;
}

} // namespace

TConfigFtpForm::TConfigFtpForm(const TFtpStorage& storage, bool showSynchronize, QWidget* parent)
    : TSettingsDialog(parent, QStringLiteral("ConfigFtpForm"), QStringLiteral("FTP Configuration"),
        QStringLiteral("Fill in your ftp information below"), StoragePicture(TStoragePicture::FtpSite))
    , m_storage(storage)
    , m_test(std::make_unique<TFtpTest>())
{
    QWidget* body = Body()->parentWidget();
    HostEdit = AddEdit(body, "HostEdit");
    PortEdit = AddEdit(body, "PortEdit");
    UserEdit = AddEdit(body, "UserEdit");
    PassEdit = AddEdit(body, "PassEdit");
    PassEdit->setEchoMode(QLineEdit::Password);
    DirEdit = AddEdit(body, "DirEdit");
    WebEdit = AddEdit(body, "WebEdit");
    const int unit = fontMetrics().height();
    // Five characters are enough for the highest port, 65535; the fixed width fits a six-character
    // sample plus one line height.
    PortEdit->setMaxLength(5);
    PortEdit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("655350")) + unit);
    for (QLineEdit* edit : { HostEdit, UserEdit, PassEdit, DirEdit, WebEdit })
        edit->setMinimumWidth(unit * 12);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(unit * 2 / 3);
    grid->addWidget(AddLabel(body, QStringLiteral("&Host name:"), HostEdit), 0, 0);
    grid->addWidget(HostEdit, 0, 1);
    grid->addWidget(AddLabel(body, QStringLiteral("P&ort:"), PortEdit), 0, 2);
    grid->addWidget(PortEdit, 0, 3);
    grid->addWidget(AddLabel(body, QStringLiteral("&Username:"), UserEdit), 1, 0);
    grid->addWidget(UserEdit, 1, 1, 1, 3);
    grid->addWidget(AddLabel(body, QStringLiteral("&Password:"), PassEdit), 2, 0);
    grid->addWidget(PassEdit, 2, 1, 1, 3);
    Body()->addLayout(grid);
    Body()->addSpacing(unit / 2);
    Body()->addWidget(
        AddLabel(body, QStringLiteral("Remote &directory where pixshelfs are stored:"), DirEdit));
    Body()->addWidget(DirEdit);
    Body()->addSpacing(unit / 3);
    Body()->addWidget(AddLabel(body, QStringLiteral("U&rl to copy to the clipboard:"), WebEdit));
    Body()->addWidget(WebEdit);
    SyncBox = new QCheckBox(QStringLiteral("&Synchronize pixshelf files"), body);
    SyncBox->setObjectName(QStringLiteral("SyncBox"));
    SyncBox->setVisible(showSynchronize);
    Body()->addSpacing(unit / 3);
    Body()->addWidget(SyncBox);

    Progress = new TIndeterminateProgress(this);
    Progress->setAccessibleName(QStringLiteral("Test status"));
    Progress->setMinimumWidth(unit * 9);
    TestButton = new QPushButton(QStringLiteral("&Test"), this);
    TestButton->setObjectName(QStringLiteral("TestButton"));
    TestButton->setAutoDefault(false);
    ButtonBar()->insertWidget(0, Progress, 1);
    ButtonBar()->insertWidget(1, TestButton);

    HostEdit->setText(storage.Host);
    PortEdit->setText(QString::number(storage.Port));
    UserEdit->setText(storage.User);
    PassEdit->setText(storage.Password);
    DirEdit->setText(storage.Directory);
    WebEdit->setText(storage.Web);

    setTabOrder(HostEdit, PortEdit);
    setTabOrder(PortEdit, UserEdit);
    setTabOrder(UserEdit, PassEdit);
    setTabOrder(PassEdit, DirEdit);
    setTabOrder(DirEdit, WebEdit);
    setTabOrder(WebEdit, SyncBox);
    setTabOrder(SyncBox, TestButton);
    setTabOrder(TestButton, OKButton);
    setTabOrder(OKButton, CancelButton);
    HostEdit->setFocus();

    Progress->SetStatus(psNone);
    // The callback reaches back into the form; the destructor clears it after the test has
    // finished.
    m_test->OnComplete = [this](TFtpAction&) { TestComplete(); };
    connect(PortEdit, &QLineEdit::editingFinished, this, &TConfigFtpForm::ValidatePort);
    for (QLineEdit* edit : { HostEdit, PortEdit, UserEdit, PassEdit, DirEdit, WebEdit })
        connect(edit, &QLineEdit::textEdited, this, &TConfigFtpForm::EditChange);
    connect(TestButton, &QPushButton::clicked, this, &TConfigFtpForm::TestButtonClick);
}

TConfigFtpForm::~TConfigFtpForm()
{
    // Waits for a running test before the form is destroyed, so its completion does not call into
    // a destroyed form.
    m_test->WaitWhileBusy();
    m_test->OnComplete = nullptr;
}

bool TConfigFtpForm::TestRunning() const
{
    // Also true while a repeat is queued, so the dialog cannot close between one test's report and
    // the start of the next.
    return m_testing || m_testAgain;
}

void TConfigFtpForm::ValidatePort()
{
    bool number = false;
    // "8080" gives 8080; text that is not a number falls back to the stored port.
    int port = PortEdit->text().trimmed().toInt(&number);
    if (!number)
        port = m_storage.Port;
    // Values outside 1 to 65535, such as 0 or 70000, leave the stored port unchanged.
    if (port >= 1 && port <= 65535)
        m_storage.Port = port;
    // The edit is always rewritten from the stored port, so " 021" becomes "21" and rejected input
    // shows the previous value.
    PortEdit->setText(QString::number(m_storage.Port));
}

TFtpStorage TConfigFtpForm::Typed()
{
    // Run first so the port in the result matches what the edit shows.
    ValidatePort();
    TFtpStorage typed;
    typed.Host = HostEdit->text().trimmed();
    typed.Port = m_storage.Port;
    typed.User = UserEdit->text().trimmed();
    typed.Password = PassEdit->text().trimmed();
    typed.Directory = DirEdit->text().trimmed();
    typed.Web = WebEdit->text().trimmed();
    return typed;
}

void TConfigFtpForm::accept()
{
    // OK during a test does nothing; otherwise the trimmed fields become the result that Storage
    // returns.
    if (TestRunning())
        return;
    m_storage = Typed();
    TSettingsDialog::accept();
}

void TConfigFtpForm::reject()
{
    // Escape and Cancel are ignored while a test runs.
    if (!TestRunning())
        TSettingsDialog::reject();
}

void TConfigFtpForm::closeEvent(QCloseEvent* event)
{
    if (TestRunning())
        event->ignore();
    else
        TSettingsDialog::closeEvent(event);
}

void TConfigFtpForm::TestButtonClick()
{
    // A second Test while one runs follows the first one's report, without freezing the window.
    if (m_testing)
        m_testAgain = true;
    else
        StartTest();
}

void TConfigFtpForm::StartTest()
{
    // Both buttons are disabled until TestComplete, so the dialog cannot be accepted with settings
    // still under test.
    OKButton->setEnabled(false);
    CancelButton->setEnabled(false);
    const TFtpStorage typed = Typed();
    Progress->SetStatus(psBusy);
    Progress->SetCaption(QStringLiteral("Testing settings"));
    m_testing = true;
    // The action counts as busy a moment past its report; Start waits for that moment.
    m_test->Start(typed, QStringList());
}

void TConfigFtpForm::TestComplete()
{
    // Re-enables OK and Cancel and shows success or failure as both a caption and a status.
    m_testing = false;
    OKButton->setEnabled(true);
    CancelButton->setEnabled(true);
    if (m_test->Succeeded()) {
        Progress->SetCaption(QStringLiteral("Test successful"));
        Progress->SetStatus(psReady);
    } else {
        Progress->SetCaption(QStringLiteral("Test failed"));
        Progress->SetStatus(psError);
    }
    if (m_testAgain) {
        m_testAgain = false;
        // Started once this report has returned, so the action is idle again.
        QMetaObject::invokeMethod(this, &TConfigFtpForm::StartTest, Qt::QueuedConnection);
    }
}

// Any edit clears a previous test result, which no longer describes the typed values; during a
// test the busy status stays.
void TConfigFtpForm::EditChange()
{
    if (!m_testing) {
        Progress->SetStatus(psNone);
        Progress->SetCaption(QString());
    }
}

bool ShowFtpSettings(QWidget* parent, TFtpStorage& storage, bool& synchronize)
{
    TConfigFtpForm form(storage, synchronize, parent);
    const bool ok = form.exec() == QDialog::Accepted;
    // Reset first, so that Cancel always reports false.
    synchronize = false;
    if (ok) {
        storage = form.Storage();
        // isVisibleTo is measured against the form, so it still holds after exec has hidden the
        // dialog; it is true only when the box was requested.
        synchronize = form.SyncBox->isVisibleTo(&form) && form.SyncBox->isChecked();
    }
    return ok;
}
