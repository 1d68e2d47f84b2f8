/*
 * Builds the frame the settings dialogs share: a header with the title, help line and picture, a
 * sunken rule, a body layout for the subclass's controls, and a bottom bar with OK and Cancel
 * wired to accept and reject. Every margin and size is a fraction of the font's line height, so
 * the whole dialog scales with the font. Because of SetFixedSize, the dialog takes exactly its
 * layout's size hint.
 */
#include "shell/SettingsDialog.h"

#include "widgets/Pictures.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSettingsDialog::TSettingsDialog(QWidget* parent, const QString& objectName, const QString& title,
    const QString& help, const QIcon& picture)
    : QDialog(parent)
{
    setObjectName(objectName);
    // The caption is the same for every dialog; the title parameter goes only to the header label.
    setWindowTitle(QStringLiteral("Pixshelf Settings"));
    setWindowIcon(PixshelfIcon());
    setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // With a line height of 16, margins are 16 across and 12 down, the picture is 40 pixels and
    // each button is at least 80 wide.
    const int unit = fontMetrics().height();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // SetFixedSize locks the dialog to its layout's size hint, so it cannot be resized and follows
    // whatever the subclass adds to Body.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Bar"));
    header->setAutoFillBackground(true);
    // Filling with the Base role gives the header the palette's base colour instead of the window
    // colour.
    header->setBackgroundRole(QPalette::Base);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(unit, unit * 3 / 4, unit, unit * 3 / 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(unit / 4);
    TitleLabel = new QLabel(title, header);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    TitleLabel->setFont(bold);
    HelpLabel = new QLabel(help, header);
    HelpLabel->setObjectName(QStringLiteral("HelpLabel"));
    // The help line is drawn in the palette's placeholder colour, so it reads dimmer than the
    // title.
    HelpLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(TitleLabel);
    texts->addWidget(HelpLabel);
    headerLayout->addLayout(texts, 1);
    Image = new QLabel(header);
    Image->setObjectName(QStringLiteral("Image"));
    const int side = unit * 5 / 2;
    // The pixmap is requested at the dialog's device-pixel ratio so the picture stays sharp on
    // scaled screens.
    Image->setPixmap(picture.pixmap(QSize(side, side), devicePixelRatioF()));
    // The picture carries the title as its accessible name.
    Image->setAccessibleName(title);
    headerLayout->addWidget(Image);
    outer->addWidget(header);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("HorizontalBar"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(unit, unit * 3 / 4, unit, unit * 3 / 4);
    // The body gets a stretch of 1, so any extra height goes to it rather than to the header or
    // the bar.
    outer->addWidget(body, 1);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ButtonBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    m_buttons = new QHBoxLayout(bar);
    m_buttons->setContentsMargins(unit, unit / 2, unit, unit / 2);
    OKButton = new QPushButton(QStringLiteral("OK"), bar);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is triggered by Enter.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), bar);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* button : { OKButton, CancelButton })
        button->setMinimumWidth(unit * 5);
    // The stretch pushes the buttons to the right edge.
    m_buttons->addStretch(1);
    m_buttons->addWidget(OKButton);
    m_buttons->addWidget(CancelButton);
    outer->addWidget(bar);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}
