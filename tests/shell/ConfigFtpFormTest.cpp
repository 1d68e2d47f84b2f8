/*
 * Drives the FTP settings form through its real widgets in three ways: typing into the port box
 * and tabbing out, filling every field and answering OK or Cancel inside ShowFtpSettings, and
 * pressing Test against a local FtpServer. Storage builds the fixed record each case starts from,
 * and Cancel must leave that record unchanged. ShowActive must run before any key is sent, because
 * focus moves and key clicks only behave like a user's in an active window.
 */
#include "shell/ConfigFtpForm.h"

#include "widgets/IndeterminateProgress.h"

#include "FtpServer.h"
#include "ModalAnswer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The default port of 2121 is what every rejected entry in the port cases must bring back.
TFtpStorage Storage(int port = 2121)
{
    TFtpStorage storage;
    storage.Host = QStringLiteral("ftp.example.org");
    storage.Port = port;
    storage.User = QStringLiteral("me");
    storage.Password = QStringLiteral("secret");
    storage.Directory = QStringLiteral("shots");
    storage.Web = QStringLiteral("http://example.org/shots");
    return storage;
}

// If the window never becomes active, the test stops here instead of sending keys that would go
// nowhere.
void ShowActive(QWidget& form)
{
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

TEST(TConfigFtpForm, LeavingThePortBoxKeepsOnlyPortsFrom1To65535)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // 0 and 65536 lie just outside 1..65535, and a word or empty text is no number, so each brings
    // back the 2121 the form opened with. " 21 " shows that spaces are trimmed, and 1 and 65535
    // are the accepted bounds.
    const Case cases[] = { { "0", "2121" }, { "65536", "2121" }, { "word", "2121" }, { "", "2121" },
        { "8021", "8021" }, { " 21 ", "21" }, { "65535", "65535" }, { "1", "1" } };
    for (const Case& c : cases) {
        TConfigFtpForm form(Storage(), false);
        ShowActive(form);
        form.PortEdit->setFocus();
        // Selecting everything first lets the typed text replace the old port instead of being
        // added to it.
        form.PortEdit->selectAll();
        QTest::keyClicks(form.PortEdit, QString::fromLatin1(c.typed));
        QTest::keyClick(form.PortEdit, Qt::Key_Tab); // leave it
        EXPECT_EQ(form.PortEdit->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), form.UserEdit); // the tab order goes on to the user name
        form.OKButton->click();
        // The port OK hands back must be the one shown after leaving the box, so an out-of-range
        // entry can never reach the settings.
        EXPECT_EQ(form.Storage().Port, QString::fromLatin1(c.shown).toInt()) << c.typed;
    }
}

TEST(TConfigFtpForm, OkReturnsTrimmedSettingsAndTheSynchronizeBox)
{
    struct Case
    {
        bool synchronizeOnEntry;
        bool tick;
        bool ok;
        bool synchronizeAfter;
    };
    // The flag comes back true only when the box was ticked and OK pressed. Cancel clears it even
    // when it went in true, and the box starts unticked whenever it is shown.
    const Case cases[] = { { true, false, true, false }, { true, true, true, true },
        { true, true, false, false }, { false, false, true, false } };
    for (const Case& c : cases) {
        TFtpStorage storage = Storage();
        bool synchronize = c.synchronizeOnEntry;
        // The handler is set up before ShowFtpSettings, because that call returns only after the
        // handler has clicked OK or Cancel.
        WhenModal<TConfigFtpForm>([&](TConfigFtpForm& form) {
            EXPECT_EQ(form.SyncBox->isVisible(), c.synchronizeOnEntry);
            EXPECT_FALSE(form.SyncBox->isChecked());
            EXPECT_EQ(form.PassEdit->echoMode(), QLineEdit::Password);
            form.HostEdit->setText(QStringLiteral("  127.0.0.1 "));
            form.UserEdit->setText(QStringLiteral(" pixshelf"));
            // Only the ends are trimmed, so the space inside the password is kept.
            form.PassEdit->setText(QStringLiteral("s3cret word  "));
            form.DirEdit->setText(QStringLiteral("\tnew "));
            form.WebEdit->setText(QStringLiteral(" http://localhost/new "));
            form.PortEdit->setText(QStringLiteral("8021"));
            if (c.tick)
                form.SyncBox->setChecked(true);
            (c.ok ? form.OKButton : form.CancelButton)->click();
        });
        EXPECT_EQ(ShowFtpSettings(nullptr, storage, synchronize), c.ok);
        EXPECT_EQ(synchronize, c.synchronizeAfter);
        if (c.ok) {
            // The port typed is validated before OK reads it.
            const TFtpStorage expected { QStringLiteral("127.0.0.1"), 8021, QStringLiteral("pixshelf"),
                QStringLiteral("s3cret word"), QStringLiteral("new"),
                QStringLiteral("http://localhost/new") };
            EXPECT_EQ(storage, expected);
        } else {
            // Cancel must leave every field of the caller's storage as it came in.
            EXPECT_EQ(storage, Storage());
        }
    }
}

TEST(TConfigFtpForm, TestAgainstTheRealServer)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.errorText());
    TFtpStorage storage;
    storage.Host = QStringLiteral(" 127.0.0.1 ");
    storage.Port = server.port();
    storage.User = server.user();
    storage.Password = server.password();
    storage.Directory = QStringLiteral("tested");
    TConfigFtpForm form(storage, true);
    ShowActive(form);

    // Right settings: busy while it runs, OK and Cancel disabled and the window kept open.
    form.TestButton->click();
    EXPECT_EQ(form.Progress->Status(), psBusy);
    EXPECT_EQ(form.Progress->Caption(), QStringLiteral("Testing settings"));
    EXPECT_FALSE(form.OKButton->isEnabled());
    EXPECT_FALSE(form.CancelButton->isEnabled());
    // Both close() and Escape are tried while the test runs, and the window must stay open through
    // each.
    form.close();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Progress->Status() == psReady; }, 20000));
    EXPECT_EQ(form.Progress->Caption(), QStringLiteral("Test successful"));
    EXPECT_TRUE(form.OKButton->isEnabled());
    EXPECT_TRUE(form.CancelButton->isEnabled());
    // The directory existing on the server shows that the test logged in and went past the login.
    EXPECT_TRUE(QFileInfo(server.filePath(QStringLiteral("tested"))).isDir()); // it reached its directory

    // Editing clears the result.
    form.PassEdit->setFocus();
    QTest::keyClicks(form.PassEdit, QStringLiteral("x"));
    // Any edit resets the progress to psNone with an empty caption, so an old result never
    // describes new settings.
    EXPECT_EQ(form.Progress->Status(), psNone);
    EXPECT_TRUE(form.Progress->Caption().isEmpty());

    // A wrong password fails.
    form.TestButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Progress->Status() == psError; }, 20000));
    EXPECT_EQ(form.Progress->Caption(), QStringLiteral("Test failed"));

    // Test pressed again while a test runs: the second runs after the first has reported.
    form.PassEdit->setText(server.password());
    // Two quick clicks must end in exactly two logins: the second test is queued behind the first,
    // not dropped and not run at the same time.
    const int logins = server.loginCount();
    form.TestButton->click();
    form.TestButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TestRunning(); }, 20000));
    EXPECT_EQ(form.Progress->Status(), psReady);
    EXPECT_TRUE(form.OKButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.loginCount() == logins + 2; }, 10000));

    // An unreachable server fails too, and the window closes again afterwards.
    server.stop();
    form.TestButton->click();
    // The longer wait leaves room for a connection to a stopped server to report its failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Progress->Status() == psError; }, 60000));
    // Once no test runs, close() works again.
    form.close();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
