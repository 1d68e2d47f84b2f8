// Every control of every dialog can be reached with Tab and has a name a screen reader reads.
#include "shell/ConfigDiskForm.h"
#include "shell/ConfigFtpForm.h"
#include "shell/GettingStartedForm.h"
#include "shell/LanguageForm.h"
#include "shell/TaggingForm.h"
#include "shell/WatermarkForm.h"
#include "widgets/MessageForm.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// A label used in failure messages and a factory that returns a new dialog; the loop takes
// ownership of each one in a unique_ptr.
struct Dialog
{
    const char* name;
    std::function<QWidget*()> make;
};

TEST(DialogAccessibility, EveryControlIsReachedByTabAndNamed)
{
    InstallErrorDisplay();
    const Dialog dialogs[] = {
        { "ftp", [] { return new TConfigFtpForm(TFtpStorage {}, true); } },
        { "disk", [] { return new TConfigDiskForm(QDir::tempPath()); } },
        { "tagging", [] { return new TTaggingForm(true, QStringLiteral("text")); } },
        { "watermark",
            [] {
                // The tag box is checked before the test, because only enabled controls enter the
                // set checked below.
                auto* form = new TWatermarkForm(TWatermarkInfo {});
                form->TagBox->setChecked(true);
                return form;
            } },
        { "language", [] { return new TLanguageForm; } },
        { "quick start", [] { return new TGettingStartedForm({}, {}); } },
        { "message",
            [] {
                return new TMessageForm(
                    QStringLiteral("Delete"), QStringLiteral("Delete it?"), mkTrash, mbYesNo);
            } },
        { "prompt",
            [] {
                // The prompt form, with an input field holding "x", against the yes/no message
                // form above.
                return new TMessageForm(QStringLiteral("Name"), QStringLiteral("Name:"), QStringLiteral("x"));
            } },
    };
    for (const Dialog& d : dialogs) {
        std::unique_ptr<QWidget> dialog(d.make());
        // The unique_ptr stays the only owner; if the dialog also deleted itself on close, it
        // would be deleted twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        dialog->activateWindow();
        // An active window is needed so that QApplication::focusWidget() names a control inside
        // this dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << d.name;

        std::set<QWidget*> controls;
        // A control counts if it is visible, enabled and takes Tab focus. A widget with a focus
        // proxy is left out, because focus goes to its proxy, which is counted in its place.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                controls.insert(w);
        std::set<QWidget*> reached;
        // Tab is pressed two more times than there are controls. With 5 controls, 7 focus widgets
        // are recorded, enough for one full cycle plus slack.
        for (size_t i = 0; i < controls.size() + 2; ++i) {
            // Recorded before each press, so the widget that has focus first also counts as
            // reached.
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* control : controls) {
            EXPECT_TRUE(reached.count(control))
                << d.name << ": " << qPrintable(control->objectName()) << " is not reached by Tab";
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            // ASSERT ends the test here, because a control without an interface has no name to
            // check.
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << d.name << ": " << qPrintable(control->objectName()) << " has no accessible name";
        }
    }
}

} // namespace
