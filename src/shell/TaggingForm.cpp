/*
 * Edits the comment stored in images and whether it is stored, as a check box over a plain-text
 * memo. The memo shows line breaks as line feeds. TagText and the length limit work on the stored
 * form, where each break is a carriage return and line feed. LimitLength cuts the memo back
 * whenever that stored form passes 1024 characters. EditTag runs the dialog and writes both values
 * back only on OK.
 */
#include "shell/TaggingForm.h"

#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The limit counts stored characters, where a line break counts as two.
constexpr int MaxLength = 1024;

// Turns the memo's line feeds into carriage return and line feed pairs, so "a\nb" (3 characters)
// becomes "a\r\nb" (4).
QString Stored(QString shown)
{
    return shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

TTaggingForm::TTaggingForm(bool enabled, const QString& text, QWidget* parent)
    : TSettingsDialog(parent, QStringLiteral("TaggingForm"), QStringLiteral("Tagging"),
        QStringLiteral("You may store comments inside an image"), MessagePicture(mkInput))
{
    QWidget* body = Body()->parentWidget();
    TagBox = new QCheckBox(QStringLiteral("&Tag images with the comment below"), body);
    TagBox->setObjectName(QStringLiteral("TagBox"));
    TagMemo = new QPlainTextEdit(body);
    TagMemo->setObjectName(QStringLiteral("TagMemo"));
    TagMemo->setAccessibleName(QStringLiteral("Comment"));
    TagMemo->setTabChangesFocus(true); // Tab leaves the memo, so the keyboard reaches OK
    const int unit = fontMetrics().height();
    TagMemo->setMinimumSize(unit * 20, unit * 7);
    Body()->addWidget(TagBox);
    Body()->addWidget(TagMemo);

    TagBox->setChecked(enabled);
    QString shown = text;
    // Pairs are replaced first, because replacing lone carriage returns first would turn each pair
    // into two breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    TagMemo->setPlainText(shown);
    // Runs once before the signals are connected, so a comment already over the limit is cut and
    // the memo's enabled state matches the box.
    LimitLength();
    TagBoxClick();
    TagBox->setFocus();
    connect(TagBox, &QCheckBox::toggled, this, &TTaggingForm::TagBoxClick);
    connect(TagMemo, &QPlainTextEdit::textChanged, this, &TTaggingForm::LimitLength);
}

bool TTaggingForm::TagEnabled() const
{
    return TagBox->isChecked();
}

QString TTaggingForm::TagText() const
{
    return Stored(TagMemo->toPlainText());
}

void TTaggingForm::TagBoxClick()
{
    // Disabled, the memo takes the button face colour of a disabled control.
    TagMemo->setEnabled(TagBox->isChecked());
}

void TTaggingForm::LimitLength()
{
    const QString shown = TagMemo->toPlainText();
    if (Stored(shown).size() <= MaxLength)
        return;
    // Cut where the stored text (a line break counting two) reaches the limit.
    int keep = 0;
    // Example: 1023 letters and then a line break. After the letters stored is 1023, and the break
    // adds 2 to make 1025, so keep stays 1023 and the break is dropped whole rather than half
    // kept.
    for (int stored = 0; keep < shown.size(); ++keep) {
        stored += shown[keep] == QLatin1Char('\n') ? 2 : 1;
        if (stored > MaxLength)
            break;
    }
    // Without the blocker, setPlainText would fire textChanged and enter this method again.
    const QSignalBlocker block(TagMemo);
    TagMemo->setPlainText(shown.left(keep));
    TagMemo->moveCursor(QTextCursor::End);
}

bool EditTag(QWidget* parent, bool& enabled, QString& text)
{
    TTaggingForm form(enabled, text, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    enabled = form.TagEnabled();
    text = form.TagText();
    return true;
}
