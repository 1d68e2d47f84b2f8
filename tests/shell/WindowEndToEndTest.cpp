// The real program under a private X server with openbox and a notification area, driven as a
// user drives it: clicks on the tray icon, the close box, the tray menu, and a screen reader.
#include "AccessibilityBus.h"
#include "DesktopDriver.h"
#include "settings/AppPaths.h"

#include <QFile>
#include <QFileInfo>

namespace {

using WindowEndToEnd = ProgramOnDesktop;

TEST_F(WindowEndToEnd, StartsHiddenAndTheTrayIconShowsTheWindowBesideIt)
{
    Start();
    QThread::msleep(500);
    EXPECT_FALSE(MainWindow()) << "the program starts with only its tray icon";

    ShowFromTray();
    // Beside the panel at the bottom: 8 units above it and 8 units left of the icon's end, with
    // the window manager's frame (a border of a few pixels) around the client area.
    ASSERT_TRUE(WaitFor([&] {
        const QRect window = *MainWindow();
        return std::abs(window.right() + 1 - (icon.right() + 1 - 8)) <= 6
            && std::abs(window.bottom() + 1 - (1024 - 28 - 8)) <= 6;
    })) << "window at " << MainWindow()->x() << "," << MainWindow()->y() << " " << MainWindow()->width() << "x"
        << MainWindow()->height() << ", icon at " << icon.x() << "," << icon.y() << "\n"
        << LogLines().join(u'\n').toStdString();
}

TEST_F(WindowEndToEnd, TheCloseBoxOnlyHides)
{
    Start();
    ShowFromTray();
    Keys({ QStringLiteral("alt+F4") }); // openbox closes the active window: a close request
    ASSERT_TRUE(WaitFor([] { return !MainWindow(); }));
    QThread::msleep(500);
    EXPECT_TRUE(program->isRunning());
    ShowFromTray();
}

TEST_F(WindowEndToEnd, ExitWithNothingRunningEndsAndSavesBothDocuments)
{
    Start();
    EXPECT_FALSE(QFile::exists(SettingsFileName()));
    EXPECT_FALSE(QFile::exists(CatalogFileName()));
    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish(20000)) << "Exit did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(QFileInfo(SettingsFileName()).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(CatalogFileName()));
}

TEST_F(WindowEndToEnd, AScreenReaderReadsTheConfigurePageAndChangesASetting)
{
    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    ShowFromTray();

    const QString app = QStringLiteral("pixshelf");
    auto act = [&](const QString& role, const QString& name, const QString& action) {
        const TAccessibilityBus::Result result = bus.query({ QStringLiteral("act"), app, role, name, action });
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    };
    act(QStringLiteral("page tab"), QStringLiteral("Configure"), QStringLiteral("Press"));
    const TAccessibilityBus::Result tree = bus.query({ QStringLiteral("dump"), app });
    ASSERT_EQ(tree.exitCode, 0) << tree.error.toStdString();
    for (const char* expected : { "check box \"Prompt for a name before saving a pixshelf\"",
             "check box \"Warn on overwrite or delete\"", "check box \"Automatically run pixshelf at startup\" = ",
             "push button \"Options\"", "push button \"Languages\"", "push button \"Tagging\"",
             "push button \"Watermark\"", "slider \"Size or quality\"", "text \"Quality\" = '80'",
             "list item \"Hard Drive\"", "list item \"The object underneath my mouse cursor\"",
             "page tab \"Organize\"", "push button \"OK\"", "push button \"Cancel\"" }) {
        EXPECT_TRUE(tree.output.contains(QString::fromUtf8(expected).section(u'=', 0, 0).trimmed()))
            << expected << "\n" << tree.output.toStdString();
    }

    act(QStringLiteral("check box"), QStringLiteral("Warn on overwrite or delete"), QStringLiteral("Toggle"));
    act(QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press"));
    ASSERT_TRUE(WaitFor([] {
        QFile file(SettingsFileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<warn>true</warn>");
    })) << "OK stored the setting the screen reader changed";
    EXPECT_TRUE(WaitFor([] { return !MainWindow(); })) << "and hid the window";
}

} // namespace
