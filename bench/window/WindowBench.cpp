// The main window as the user meets it from the tray, under a private X display with a
// notification area (scripts/bench.d/window starts one):
//   window_bench click N          N clicks on the tray icon, each timed from the click (sent
//                                  through the X test extension) until the window has painted;
//                                  the window is closed (hidden) between clicks. Prints
//                                  "click" and every sample in milliseconds.
//   window_bench catalog FILE N   writes a catalog of N records to FILE.
// Runs with the settings and catalog of $XDG_DATA_HOME, which the script points at a scratch folder.
#include "../PaintCounter.h"
#include "../catalog/CatalogText.h"
#include "shell/MainForm.h"
#include "widgets/MessageForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSystemTrayIcon>
#include <QtTest/QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>

namespace {

void Click(const QPoint& at)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

int Clicks(int count)
{
    InstallErrorDisplay();
    TMainForm form;
    PaintCounter painted(&form);
    // The icon is usable once the notification area has embedded it (it then lies on the screen's edge).
    if (!QTest::qWaitFor([&] { return form.TrayIcon->geometry().isValid() && form.TrayIcon->geometry().y() > 0; },
            20000)) {
        std::fprintf(stderr, "no notification area\n");
        return 1;
    }
    QTest::qWait(500);
    const QPoint icon = form.TrayIcon->geometry().center();
    std::printf("click");
    for (int i = 0; i < count; ++i) {
        const int before = painted.Count;
        QElapsedTimer timer;
        timer.start();
        Click(icon);
        if (!QTest::qWaitFor([&] { return painted.Count > before; }, 10000)) {
            std::fprintf(stderr, "the click at %d,%d did not show the window\n", icon.x(), icon.y());
            return 1;
        }
        std::printf(" %.2f", timer.nsecsElapsed() / 1e6);
        form.close(); // hides
        QTest::qWait(300);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QStringLiteral("catalog") && argc == 4) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) && file.write(MakeCatalogText(std::atoi(argv[3]))) > 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (mode == QStringLiteral("click") && argc == 3)
        return Clicks(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: window_bench click N | catalog FILE N\n");
    return 2;
}
