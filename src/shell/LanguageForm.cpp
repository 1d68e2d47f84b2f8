/*
 * Fills the languages dialog with one caption item per entry of Languages and lets OK through only
 * while the supported entry is current. Clicks, arrow keys, double clicks and Enter all arrive
 * through the list's signals. A row change enables or disables OK, and activation presses OK when
 * it is enabled. ShowLanguageDialog runs the dialog modally and reports whether it was accepted.
 */
#include "shell/LanguageForm.h"

#include "widgets/CaptionBox.h"
#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The index into Languages of the one available entry; the list selects it first, and OK is gated
// on it.
constexpr int Supported = 2;

// Each entry is handed whole, '|' included, to AddCaptionItem.
const char* const Languages[] = {
    "Chinese|not currently supported",
    "English (UK)|not currently supported",
    "English (US)|supported (selected)",
    "French|not currently supported",
    "German|not currently supported",
    "Italian|not currently supported",
    "Japanese|not currently supported",
    "Korean|not currently supported",
    "Portugese|not currently supported",
    "Russia|not currently supported",
    "Spanish|not currently supported",
    "Swedish|not currently supported",
    "Swiss|not currently supported",
};

} // namespace

TLanguageForm::TLanguageForm(QWidget* parent)
    : TSettingsDialog(parent, QStringLiteral("LanguageForm"), QStringLiteral("Languages"),
        QStringLiteral("Below you may select your preferred language"), MessagePicture(mkNetwork))
{
    ListBox = new TCaptionListBox(Body()->parentWidget());
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setAccessibleName(QStringLiteral("Languages"));
    ListBox->SetPictureSize(QSize(24, 24));
    ListBox->SetRowExtra(12);
    // The supported row gets the ready picture, and every other row gets the dialog's network
    // picture.
    const QIcon supported = ReadyPicture(24, devicePixelRatioF());
    const QIcon other = MessagePicture(mkNetwork);
    for (int i = 0; i < static_cast<int>(std::size(Languages)); ++i)
        ListBox->AddCaptionItem(QString::fromLatin1(Languages[i]), i == Supported ? supported : other);
    const int unit = fontMetrics().height();
    // At least 18 line heights wide and six rows tall, plus 4 pixels.
    ListBox->setMinimumSize(unit * 18, ListBox->RowHeight() * 6 + 4);
    Body()->addWidget(ListBox);
    // This runs before the connections below, so ListBoxClick does not run for it and OK keeps the
    // state the base dialog gave it.
    ListBox->setCurrentRow(Supported);
    ListBox->setFocus();
    // Enter in the list goes to the list, not straight to OK.
    OKButton->setDefault(false);
    OKButton->setAutoDefault(false);

    // Arrow keys select as a click does.
    connect(ListBox, &QListWidget::currentRowChanged, this, &TLanguageForm::ListBoxClick);
    // Double click or Enter.
    connect(ListBox, &QListWidget::activated, this, &TLanguageForm::ListBoxActivate);
}

void TLanguageForm::ListBoxClick()
{
    // For example, row 2 enables OK, and any other row disables it.
    OKButton->setEnabled(ListBox->currentRow() == Supported);
}

void TLanguageForm::ListBoxActivate()
{
    // Activating an unsupported row does nothing, because OK was disabled when that row became
    // current.
    if (OKButton->isEnabled())
        OKButton->click();
}

bool ShowLanguageDialog(QWidget* parent)
{
    // The form lives on the stack, and exec blocks until it closes.
    TLanguageForm form(parent);
    return form.exec() == QDialog::Accepted;
}
