// The main of every test program. PIXSHELF_TEST_APP selects the application object the tests
// need: 0 a QCoreApplication, 1 a QGuiApplication on the offscreen platform, 2 a QApplication
// on a private X server with a window manager (started here, stopped at the end), 3 the same
// with a notification area.
#include "XSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#ifndef PIXSHELF_TEST_APP
#define PIXSHELF_TEST_APP 0
#endif

XSession* TestXSession = nullptr;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#if PIXSHELF_TEST_APP == 0
    QCoreApplication app(argc, argv);
#elif PIXSHELF_TEST_APP == 1
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
#else
    XSession::Options options;
    options.notificationArea = PIXSHELF_TEST_APP == 3;
    auto session = std::make_unique<XSession>(options);
    if (!session->isRunning()) {
        fprintf(stderr, "no private X server: %s\n", qPrintable(session->errorText()));
        return 1;
    }
    session->exportDisplay();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    TestXSession = session.get();
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
