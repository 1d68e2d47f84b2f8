// Runs on the program's own application object, so it has its own main.
#include "shell/Application.h"
#include "widgets/MessageForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

TEST(TApplication, ExceptionsReachingTheLoopAreShownAndTheProgramCarriesOn)
{
    QStringList shown;
    QTimer closer; // answers every message box with OK, as the user would
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget())) {
            shown << form->windowTitle() + QStringLiteral(": ") + form->MessageLabel->text();
            EXPECT_EQ(form->B1->text(), QStringLiteral("&OK")); // OK alone
            EXPECT_TRUE(form->B2->isHidden());
            form->B1->click();
        }
    });
    closer.start(20);

    QTimer::singleShot(0, [] { throw std::runtime_error("The disk is full"); });
    QTimer::singleShot(10, [] { throw 42; });
    bool later = false;
    QTimer::singleShot(50, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later && shown.size() == 2; }, 10000));
    shown.sort(); // the second may come while the first box is open
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Error: The disk is full"), QStringLiteral("Error: Unknown error")}));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
