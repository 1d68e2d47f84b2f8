/*
 * Tests the message form: which of its four button slots each button set fills, how the form sizes
 * itself to its text, which modal result each way of closing gives, the window title for each
 * message type, and the text prompt. SetUp installs the error display before every test. Tests
 * that open a modal dialog register an answer lambda with WhenModal before the blocking call,
 * because that call returns only once the lambda has closed the form.
 */
#include "widgets/MessageForm.h"

#include "ModalAnswer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class MessageFormTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallErrorDisplay(); }
};

// Gives an empty string for a hidden slot, so the expected lists can mark unused slots with ""
// instead of reading stale text.
QString Caption(const QPushButton* slot)
{
    return slot->isHidden() ? QString() : slot->text();
}

TEST_F(MessageFormTest, ButtonsFillTheRightmostSlotsInTableOrder)
{
    struct Case
    {
        TMsgDlgButtons buttons;
        QStringList shown; // B4, B3, B2, B1; empty where hidden
    };
    // Slots are listed from left (B4) to right (B1), and buttons fill from the right. One button
    // lands in B1, two take B2 and B1, and three leave only B4 empty.
    const Case cases[] = {
        { mbYesNo, { "", "", "&Yes", "&No" } },
        { mbOK, { "", "", "", "&OK" } },
        { mbOKCancel, { "", "", "&OK", "&Cancel" } },
        { mbAbort | mbRetry | mbIgnore, { "", "&Abort", "&Retry", "&Ignore" } },
        // More than four keep the first four of the table.
        { mbHelp | mbYesToAll | mbNoToAll | mbAll | mbCancel | mbNo,
            { "&No", "&Cancel", "&All", "N&o to All" } },
    };
    for (const Case& c : cases) {
        // The form is built directly rather than through MessageDialog, so nothing runs modally
        // and the slots can be read at once.
        TMessageForm form(QStringLiteral("Question"), QStringLiteral("Go on?"), mkConfirmation, c.buttons);
        EXPECT_EQ(
            (QStringList { Caption(form.B4), Caption(form.B3), Caption(form.B2), Caption(form.B1) }), c.shown)
            << "buttons " << c.buttons;
        // A form made from a button set keeps the input line hidden. Only the prompt test uses
        // InputEdit.
        EXPECT_TRUE(form.InputEdit->isHidden());
    }
}

TEST_F(MessageFormTest, OkAloneIsCentred)
{
    TMessageForm form(QStringLiteral("Done"), QStringLiteral("Saved."), mkInformation, mbOK);
    const QRect button = form.B1->geometry();
    // The one-pixel tolerance covers rounding when the form's width is odd.
    EXPECT_LE(std::abs(button.center().x() - form.width() / 2), 1);

    // With two buttons B1 keeps its place at the right.
    TMessageForm pair(QStringLiteral("Question"), QStringLiteral("Go on?"), mkConfirmation, mbYesNo);
    // The rightmost button must end within 16 pixels of the form's right edge.
    EXPECT_GE(pair.B1->geometry().right(), pair.width() - 16);
    // B2 ends before B1 begins, so the slots run right to left in the row.
    EXPECT_LT(pair.B2->geometry().right(), pair.B1->geometry().left());
}

TEST_F(MessageFormTest, SizeFollowsTheText)
{
    TMessageForm shortText(QStringLiteral("A"), QStringLiteral("Hi"), mkWarning, mbYesNo);
    // 200 copies of "word " make 1000 characters, far more than one line at 500 pixels holds. The
    // width reaches its cap and the text wraps.
    const QString long1 = QStringLiteral("word ").repeated(200);
    TMessageForm longText(QStringLiteral("A"), long1, mkWarning, mbYesNo);
    TMessageForm lines(
        QStringLiteral("A"), QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven"), mkWarning, mbYesNo);

    // Never narrower than the button row, never wider than 500 pixels.
    EXPECT_GE(shortText.width(), shortText.B2->geometry().width() + shortText.B1->geometry().width());
    EXPECT_EQ(longText.width(), 500);
    // The wrapped text is shown whole: the label is as tall as its text needs, above the buttons.
    for (const TMessageForm* form : { &longText, &lines }) {
        const QLabel* label = form->MessageLabel;
        // heightForWidth gives the height the wrapped text needs at the label's current width. A
        // shorter label would cut off lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LT(label->geometry().bottom(), form->B1->geometry().top());
    }
    // Seven explicit lines must make the form taller than a single word does.
    EXPECT_GT(lines.height(), shortText.height());
}

TEST_F(MessageFormTest, TheButtonThatClosesGivesTheResult)
{
    struct Case
    {
        const char* name;
        TMsgDlgButtons buttons;
        std::function<void(TMessageForm&)> answer;
        int expected;
    };
    // With mbYesNo, B1 holds No and B2 holds Yes, as the first test shows. Escape gives mrCancel
    // even with no Cancel button. Return sent to the focused widget picks Yes, and Alt+N triggers
    // the &No mnemonic.
    const Case cases[] = {
        { "No", mbYesNo, [](TMessageForm& f) { f.B1->click(); }, mrNo },
        { "Yes", mbYesNo, [](TMessageForm& f) { f.B2->click(); }, mrYes },
        { "Escape without Cancel", mbYesNo, [](TMessageForm& f) { QTest::keyClick(&f, Qt::Key_Escape); },
            mrCancel },
        { "Enter presses the default", mbYesNo,
            [](TMessageForm& f) { QTest::keyClick(f.focusWidget(), Qt::Key_Return); }, mrYes },
        { "Alt and the letter", mbYesNo,
            [](TMessageForm& f) {
                // Mnemonics work in the active window only; under load the window manager may
                // not have activated it yet.
                f.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
                QTest::keyClick(&f, Qt::Key_N, Qt::AltModifier);
            },
            mrNo },
        { "Retry", mbAbort | mbRetry | mbIgnore, [](TMessageForm& f) { f.B2->click(); }, mrRetry },
        { "Help closes with none", mbOK | mbHelp, [](TMessageForm& f) { f.B1->click(); }, mrNone },
    };
    for (const Case& c : cases) {
        // The answer is queued first, because MessageDialog blocks until the form closes.
        WhenModal<TMessageForm>(c.answer);
        EXPECT_EQ(
            MessageDialog(QStringLiteral("Delete"), QStringLiteral("Delete it?"), mkTrash, 0, c.buttons),
            c.expected)
            << c.name;
    }
}

TEST_F(MessageFormTest, AnEmptyButtonSetReturnsAtOnce)
{
    // A dialog would wait here for an answer nobody gives.
    EXPECT_EQ(
        MessageDialog(QStringLiteral("Nothing"), QStringLiteral("No buttons"), mkWarning, 0, 0), mrNone);
    // No modal widget may be left behind by the call.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageFormTest, MessageDlgTypesHaveTheirCaptions)
{
    // The last type has no fixed caption and shows the application display name, so it is set here
    // to make the expectation known.
    QApplication::setApplicationDisplayName(QStringLiteral("Pixshelf"));
    const QStringList expected = { "Warning", "Error", "Information", "Confirm", "Pixshelf" };
    // Types 0 to 4 index expected in order. Each dialog has only OK, in B1, which closes it.
    for (int type = 0; type < 5; ++type) {
        QString caption;
        WhenModal<TMessageForm>([&](TMessageForm& f) {
            caption = f.windowTitle();
            f.B1->click();
        });
        MessageDlg(QStringLiteral("text"), type, mbOK);
        EXPECT_EQ(caption, expected[type]);
    }
}

TEST_F(MessageFormTest, PromptReturnsTheTrimmedTextOnlyOnOk)
{
    struct Case
    {
        const char* typed;
        bool ok; // OK, else Cancel
        bool expected;
        const char* value;
    };
    // Input that is empty or only spaces counts as no answer: InputPrompt returns false and leaves
    // value untouched, the same as Cancel.
    const Case cases[] = {
        { "  shot one  ", true, true, "shot one" },
        { "   ", true, false, "before" },
        { "", true, false, "before" },
        { "shot two", false, false, "before" },
    };
    for (const Case& c : cases) {
        QString value = QStringLiteral("before");
        WhenModal<TMessageForm>([&](TMessageForm& f) {
            EXPECT_EQ(f.InputEdit->text(), QStringLiteral("before")); // preset
            EXPECT_EQ(f.B2->text(), QStringLiteral("&OK"));
            EXPECT_EQ(f.B1->text(), QStringLiteral("&Cancel"));
            // The field is cleared first, so the typed text replaces the preset instead of being
            // added to it.
            f.InputEdit->clear();
            QTest::keyClicks(f.InputEdit, QString::fromUtf8(c.typed));
            if (c.ok)
                QTest::keyClick(f.InputEdit, Qt::Key_Return); // OK is the default
            else
                f.B1->click();
        });
        EXPECT_EQ(
            InputPrompt(QStringLiteral("Name"), QStringLiteral("Name of the pixshelf:"), value), c.expected)
            << c.typed;
        // value changes only when the prompt returns true, and then holds the trimmed text.
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
}

} // namespace
