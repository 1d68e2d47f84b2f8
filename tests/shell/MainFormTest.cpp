/*
 * Tests TMainForm inside the test process, on the test's X server. The tray icon and its menu are
 * checked as built. Closing is checked by counting the Closed signal: the close box only hides the
 * window, while Exit and EndSession each emit Closed once. Capture requests are checked to be
 * queued to the event loop, with the second dropped while the first holds the screen, and an
 * xdotool Escape sent through TestXSession ends that capture. Each test makes a TempHome before
 * the form.
 */
#include "shell/MainForm.h"

#include "TempHome.h"
#include "XSession.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// Declared extern, so one object comes from another translation unit; the capture test sends its
// Escape key through it.
extern XSession* TestXSession;

namespace {

TEST(TMainForm, TrayIconAndMenu)
{
    TempHome home;
    TMainForm form;
    // The tooltip and a non-null icon are the tray entry's visible parts.
    EXPECT_EQ(form.TrayIcon->toolTip(), QStringLiteral("Pixshelf"));
    EXPECT_FALSE(form.TrayIcon->icon().isNull());
    QStringList items;
    // Separators become "-" so the whole menu compares as one list, in order, against three
    // entries.
    for (QAction* action : form.PopupMenu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Manage Snapshots"), QStringLiteral("-"), QStringLiteral("Exit")}));
    EXPECT_EQ(form.PopupMenu->defaultAction(), form.ManageMenuItem);
    // An empty title is what the form is built with.
    EXPECT_TRUE(form.windowTitle().isEmpty());
}

TEST(TMainForm, CloseBoxHidesAndOnlyExitOrTheSessionEndCloses)
{
    TempHome home;
    TMainForm form;
    // Shown and exposed before close() is tried, so that close() acts on a mapped window.
    form.ShowNearTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Closed ends the program's event loop; it must come only when the window closes for real.
    auto closesForReal = [](TMainForm& window, const std::function<void()>& action) {
        // Counts Closed only while action runs; the connection is dropped before returning,
        // because the lambda holds a reference to this local counter, which is gone once
        // closesForReal returns.
        int closed = 0;
        const auto connection = QObject::connect(&window, &TMainForm::Closed, [&] { ++closed; });
        action();
        QObject::disconnect(connection);
        return closed == 1;
    };

    EXPECT_FALSE(closesForReal(form, [&] { form.close(); })) << "the close box only hides";
    EXPECT_FALSE(form.isVisible());

    form.ShowNearTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Closing is still false after the close box, which hid the window without starting a real
    // close.
    EXPECT_FALSE(form.Closing);
    EXPECT_TRUE(closesForReal(form, [&] { form.ExitMenuItem->trigger(); })) << "Exit with no transfer running ends the program";

    // A fresh form that was never shown, hidden explicitly, shows EndSession does not depend on
    // the window being visible.
    TMainForm other;
    other.hide();
    EXPECT_TRUE(closesForReal(other, [&] { other.EndSession(); })) << "the end of the session closes a hidden window too";
}

TEST(TMainForm, CaptureRequestsRunFromTheEventLoop)
{
    TempHome home;
    TMainForm form;
    // The first request freezes the screens until Escape; the second comes meanwhile and is
    // dropped.
    QTimer escape;
    // Polls every 50 ms for the first capture window. It stops itself before pressing Escape, so
    // only one Escape is sent.
    QObject::connect(&escape, &QTimer::timeout, [&escape] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
                return window->objectName() == QStringLiteral("CaptureWindow0") && window->isVisible();
            })) {
            escape.stop();
            TestXSession->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        }
    });
    escape.start(50);
    // Two requests back to back; the count is still 0 right after, which shows both only run once
    // control returns to the event loop.
    form.PostCapture();
    form.PostCapture();
    EXPECT_EQ(form.CaptureRequestCount(), 0) << "never inside the caller";
    // Both requests are counted once handled, up to 20 s; the extra 100 ms shows no third one
    // appears, and CaptureCount shows the second was dropped instead of starting a capture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.CaptureRequestCount() == 2; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(form.CaptureRequestCount(), 2);
    EXPECT_EQ(form.Settings.CaptureCount, 1) << "one capture ran";
}

} // namespace
