/*
 * Builds the program's message and prompt dialogs. MessageDialog and MessageDlg turn a button bit
 * set into buttons through ButtonTable. Before InstallErrorDisplay they show a QMessageBox,
 * afterwards a TMessageForm. Each TMessageForm constructor calls CreateParts for the picture,
 * label, edit box and four hidden button slots, then SetSlot to show and connect the needed slots,
 * then Arrange, which fixes the size and places every part, scaled from a 13-pixel design font. A
 * button closes the dialog with its table result; Escape gives mrCancel.
 */
#include "widgets/MessageForm.h"

#include "widgets/Pictures.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <bit>

namespace {

// A button's caption with its & mnemonic, the result it closes with, and the name kept in its
// buttonName property.
struct TButtonInfo
{
    const char* caption;
    int result;
    const char* name;
};

// In table order: button i is bit i of a button set.
constexpr TButtonInfo ButtonTable[11] = {
    { "&Yes", mrYes, "Yes" },
    { "&No", mrNo, "No" },
    { "&OK", mrOk, "OK" },
    { "&Cancel", mrCancel, "Cancel" },
    { "&Abort", mrAbort, "Abort" },
    { "&Retry", mrRetry, "Retry" },
    { "&Ignore", mrIgnore, "Ignore" },
    { "&All", mrAll, "All" },
    { "N&o to All", mrNoToAll, "NoToAll" },
    { "Y&es to All", mrYesToAll, "YesToAll" },
    { "&Help", mrNone, "Help" },
};
// Table size; the mask (1 << ButtonBits) - 1 drops any higher bits from a button set.
constexpr int ButtonBits = 11;

// Indexed by TMessageKind; gives the picture's accessible name.
constexpr const char* KindNames[MessageKindCount] = { "Warning", "Error", "Information", "Confirmation",
    "Application", "Critical", "Cancel", "Help", "Security", "Find", "Save", "Install", "Network", "Printer",
    "Favourite", "Schedule", "Input", "Trash" };

// False until InstallErrorDisplay; chooses between the standard box and TMessageForm.
bool ErrorDisplayOn = false;

// The dialogs were designed for a font 13 pixels high; everything scales with the real one.
qreal LayoutScale(const QFontMetrics& metrics)
{
    // Example: a 16-pixel font gives 16 / 13, about 1.23; smaller fonts keep 1, so nothing
    // shrinks.
    return std::max(1.0, metrics.height() / 13.0);
}

// Before the error display exists: the toolkit's standard box with the nearest standard picture.
int StandardMessageBox(
    const QString& caption, const QString& text, int kind, TMsgDlgButtons buttons, QWidget* parent)
{
    // Only the first four kinds have a standard icon; other kinds show none.
    static const QMessageBox::Icon icons[]
        = { QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question };
    QMessageBox box(kind >= 0 && kind < 4 ? icons[kind] : QMessageBox::NoIcon, caption, text,
        QMessageBox::NoButton, parent);
    // Stays mrCancel when the box closes without any of its buttons, such as from the title bar.
    int result = mrCancel;
    for (int bit = 0; bit < ButtonBits; ++bit) {
        if (buttons & (1 << bit)) {
            QPushButton* button
                = box.addButton(QString::fromLatin1(ButtonTable[bit].caption), QMessageBox::ActionRole);
            QObject::connect(
                button, &QPushButton::clicked, &box, [&result, bit] { result = ButtonTable[bit].result; });
        }
    }
    box.exec();
    return result;
}

} // namespace

TMessageForm::TMessageForm(
    const QString& caption, const QString& text, int kind, TMsgDlgButtons buttons, QWidget* parent)
    : QDialog(parent)
{
    CreateParts(caption, kind);
    MessageLabel->setText(text);
    InputEdit->hide();

    // The present buttons fill the rightmost slots in table order; more than four keep the first four.
    const int count = std::min(std::popcount(static_cast<unsigned>(buttons & ((1 << ButtonBits) - 1))), 4);
    const auto buttonSlots = Slots();
    int next = 4 - count;
    for (int bit = 0; bit < ButtonBits && next < 4; ++bit) {
        if (buttons & (1 << bit))
            SetSlot(buttonSlots[next++], bit);
    }
    // The first shown button is the default, pressed by Enter.
    if (count > 0) {
        // Slot 4 - count is the leftmost shown button, the first present in table order.
        buttonSlots[4 - count]->setDefault(true);
        buttonSlots[4 - count]->setFocus();
    }
    Arrange(count, false);
}

TMessageForm::TMessageForm(
    const QString& caption, const QString& prompt, const QString& value, QWidget* parent)
    : QDialog(parent)
{
    CreateParts(caption, mkInput);
    MessageLabel->setText(prompt);
    MessageLabel->setBuddy(InputEdit);
    InputEdit->setText(value);
    InputEdit->selectAll();
    InputEdit->setFocus();
    // Table indices 2 and 3 are OK and Cancel.
    SetSlot(B2, 2); // OK
    SetSlot(B1, 3); // Cancel
    B2->setDefault(true);
    Arrange(2, true);
}

void TMessageForm::CreateParts(const QString& caption, int kind)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(caption);
    setWindowIcon(PixshelfIcon());
    setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("MessageBar"));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    bar->setFrameShape(QFrame::NoFrame);

    // A kind out of range falls back to mkApplication, so KindNames and MessagePicture always get
    // a valid index.
    const int safeKind = kind >= 0 && kind < MessageKindCount ? kind : mkApplication;
    MessageIcon = new QLabel(this);
    MessageIcon->setObjectName(QStringLiteral("MessageIcon"));
    MessageIcon->setAlignment(Qt::AlignCenter);
    MessageIcon->setPixmap(MessagePicture(safeKind).pixmap(QSize(48, 48), devicePixelRatioF()));
    MessageIcon->setAccessibleName(QString::fromLatin1(KindNames[safeKind]));

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setTextFormat(Qt::PlainText); // file names and server texts are shown as they are
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MessageLabel->setForegroundRole(QPalette::Text);

    InputEdit = new QLineEdit(this);
    InputEdit->setObjectName(QStringLiteral("InputEdit"));

    // Same order as Slots(): from B4 on the left to B1 on the right.
    const char* names[] = { "B4", "B3", "B2", "B1" };
    QPushButton** buttonSlots[] = { &B4, &B3, &B2, &B1 };
    for (int i = 0; i < 4; ++i) {
        *buttonSlots[i] = new QPushButton(this);
        (*buttonSlots[i])->setObjectName(QString::fromLatin1(names[i]));
        (*buttonSlots[i])->hide();
    }
}

// button is a ButtonTable index; each constructor sets a slot at most once, so each slot gets at
// most one connection.
void TMessageForm::SetSlot(QPushButton* slot, int button)
{
    const TButtonInfo& info = ButtonTable[button];
    slot->setText(QString::fromLatin1(info.caption));
    slot->setProperty("buttonName", QString::fromLatin1(info.name));
    slot->show();
    const int result = info.result;
    // done makes exec return the table result.
    connect(slot, &QPushButton::clicked, this, [this, result] { done(result); });
}

void TMessageForm::reject()
{
    // Escape and the close button both return mrCancel, whatever buttons are shown.
    done(mrCancel);
}

// Example with scale 1: a longest line of 200 pixels gives 298, above the 174 minimum and below
// 500; three buttons need 8 + 249 = 257, so the width stays 298.
void TMessageForm::Arrange(int visibleButtons, bool prompt)
{
    const QFontMetrics metrics(font());
    const qreal s = LayoutScale(metrics);
    const auto S = [s](qreal units) { return qRound(units * s); };

    const QString text = MessageLabel->text();
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line + QLatin1Char(' ')));
    int width = std::min(std::max(widest + S(98), S(prompt ? 300 : 174)), 500);
    width = std::max(width, S(8 + 83 * visibleButtons));

    const int margin = S(8);
    const int iconSide = S(54);
    const int labelLeft = margin + iconSide + S(10);
    // A prompt leaves only the right margin; a message keeps 26 units clear on the right.
    const int labelWidth = prompt ? width - labelLeft - margin : width - labelLeft - S(26);
    const int labelHeight
        = metrics.boundingRect(QRect(0, 0, labelWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
              .height();

    int buttonHeight = S(25);
    for (QPushButton* button : Slots())
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    const int editHeight = prompt ? InputEdit->sizeHint().height() : 0;
    const int content = prompt ? std::max(iconSide, labelHeight + margin + editHeight)
                               : std::max(iconSide, labelHeight + S(3));
    // The content, then the bar holding the buttons with a margin above and below them.
    const int height = margin + content + margin + margin + buttonHeight + margin;
    setFixedSize(width, height);

    MessageIcon->setGeometry(margin, margin, iconSide, iconSide);
    const int buttonTop = height - margin - buttonHeight;
    if (prompt) {
        // The edit box sits two margins above the buttons, with the label a margin above it.
        const int editTop = buttonTop - 2 * margin - editHeight;
        InputEdit->setGeometry(labelLeft, editTop, width - margin - labelLeft, editHeight);
        MessageLabel->setGeometry(labelLeft, editTop - margin - labelHeight, labelWidth, labelHeight);
    } else {
        // A short text sits level with the middle of the picture.
        const int top = labelHeight < iconSide ? margin + (iconSide - labelHeight) / 2 : margin;
        MessageLabel->setGeometry(labelLeft, top, labelWidth, labelHeight);
    }

    // The slots from the right; one button alone is centred.
    const auto buttonSlots = Slots();
    const int buttonWidth = S(75);
    for (int i = 0; i < 4; ++i) {
        const int fromRight = 3 - i; // B1 is 0
        const int w = std::max(buttonWidth, buttonSlots[i]->sizeHint().width());
        // Slots step 80 units leftwards from the right margin: width 298 puts B1 at 215, B2 at 135
        // and B3 at 55; a wider caption grows its button to the right from that x.
        int x = width - margin - buttonWidth - fromRight * S(80);
        if (visibleButtons == 1)
            x = (width - w) / 2;
        buttonSlots[i]->setGeometry(x, buttonTop, w, buttonHeight);
    }
    auto* bar = findChild<QFrame*>(QStringLiteral("MessageBar"));
    // The bar spans from one margin above the buttons to the bottom; with height 111 that is y 70,
    // height 41.
    bar->setGeometry(0, buttonTop - margin, width, height - buttonTop + margin);
}

int MessageDialog(const QString& caption, const QString& text, int kind, int helpContext,
    TMsgDlgButtons buttons, QWidget* parent)
{
    (void)helpContext; // there is no help system to open
    // An empty button set shows nothing.
    if ((buttons & ((1 << ButtonBits) - 1)) == 0)
        return mrNone;
    if (!ErrorDisplayOn)
        return StandardMessageBox(caption, text, kind, buttons, parent);
    TMessageForm form(caption, text, kind, buttons, parent);
    // exec returns whatever done received: the table result or mrCancel.
    return form.exec();
}

int MessageDlg(const QString& text, int type, TMsgDlgButtons buttons, int helpContext, QWidget* parent)
{
    static const char* captions[] = { "Warning", "Error", "Information", "Confirm" };
    // Types 0 to 3 use the kind of the same number with a fixed caption; any other type shows
    // mkApplication under the application's display name.
    if (type >= 0 && type < 4)
        return MessageDialog(QString::fromLatin1(captions[type]), text, type, helpContext, buttons, parent);
    return MessageDialog(
        QApplication::applicationDisplayName(), text, mkApplication, helpContext, buttons, parent);
}

bool InputPrompt(const QString& caption, const QString& prompt, QString& value, QWidget* parent)
{
    TMessageForm form(caption, prompt, value, parent);
    if (form.exec() != mrOk)
        return false;
    // Blanks at both ends are trimmed; an empty result leaves value untouched and returns false.
    const QString trimmed = form.InputEdit->text().trimmed();
    if (trimmed.isEmpty())
        return false;
    value = trimmed;
    return true;
}

void InstallErrorDisplay()
{
    ErrorDisplayOn = true;
}

void ShowErrorDisplay(const QString& caption, const QString& text)
{
    // Always a single OK button with the error picture.
    MessageDialog(caption, text, mkError, 0, mbOK);
}
