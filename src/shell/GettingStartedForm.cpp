/*
 * Builds the quick-start greeting as a fixed-size, non-modal dialog that deletes itself when
 * closed, and wires its controls to the two callbacks it was given. The check box sends the
 * inverted tick to setShowQuickStart, the link label runs showMainWindow, and Close closes the
 * dialog. Either callback may be empty, and its control then does nothing. Every size comes from
 * the font height, so the layout scales with the font.
 */
#include "shell/GettingStartedForm.h"

#include "shell/Banner.h"
#include "widgets/Pictures.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGettingStartedForm::TGettingStartedForm(
    std::function<void()> showMainWindow, std::function<void(bool)> setShowQuickStart, QWidget* parent)
    : QDialog(parent)
    , m_showMainWindow(std::move(showMainWindow))
    , m_setShowQuickStart(std::move(setShowQuickStart))
{
    setObjectName(QStringLiteral("GettingStartedForm"));
    // Lets a caller create the dialog with new and forget it; a pointer kept past close would
    // dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Getting Started"));
    setWindowIcon(PixshelfIcon());
    setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // One unit is the font's line height. At 16 pixels, for example, the picture is 64 by 64, the
    // text spacing is 8 and Close is at least 80 wide.
    const int unit = fontMetrics().height();
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    // The pixmap is requested at the window's device pixel ratio so that it stays sharp on
    // high-density screens.
    Image->setPixmap(PixshelfIcon().pixmap(QSize(unit * 4, unit * 4), devicePixelRatioF()));
    Image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Image->setAccessibleName(QStringLiteral("Pixshelf"));
    Label1 = new QLabel(QStringLiteral("Pixshelf Quickstart"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title = Label1->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.35);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("Step 1. Press the \"print screen\" key"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Step 2. Select and confirm your pixshelf"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new TLinkLabel(QStringLiteral("What's next? Explore pixshelf."), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("Bar"));
    bar->setFrameShape(QFrame::HLine);
    bar->setFrameShadow(QFrame::Sunken);
    CheckBox = new QCheckBox(QStringLiteral("&Do not show this message again"), this);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // As the default button, Close takes Enter pressed anywhere in the dialog.
    CloseButton->setDefault(true);
    CloseButton->setMinimumWidth(unit * 5);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(unit / 2);
    texts->addWidget(Label1);
    texts->addSpacing(unit / 3);
    texts->addWidget(Label2);
    texts->addWidget(Label3);
    texts->addSpacing(unit / 3);
    texts->addWidget(Label4, 0, Qt::AlignLeft);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(unit);
    top->addWidget(Image);
    top->addLayout(texts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox, 1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(unit, unit, unit, unit * 2 / 3);
    // Pins the dialog to its layout's size hint, which matches the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addSpacing(unit / 2);
    layout->addWidget(bar);
    layout->addLayout(bottom);

    // Tab goes from the link to the check box and then to Close.
    setTabOrder(Label4, CheckBox);
    setTabOrder(CheckBox, CloseButton);
    // Focus starts on Close, so Enter or Space dismisses the greeting at once.
    CloseButton->setFocus();

    // A tick means "do not show again", so the setting gets the opposite: ticking sends false and
    // unticking sends true.
    connect(CheckBox, &QCheckBox::toggled, this, [this](bool ticked) {
        if (m_setShowQuickStart)
            m_setShowQuickStart(!ticked);
    });
    connect(Label4, &TLinkLabel::clicked, this, [this] {
        if (m_showMainWindow)
            m_showMainWindow();
    });
    // Uses close rather than accept or reject; with WA_DeleteOnClose this also frees the dialog.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}
