/*
 * Draws the strip across the top of the main window, with two checkable page tabs on the left, two
 * link buttons on the right and a cached background with the logo between them. The tabs sit in an
 * exclusive button group, and the banner passes their changes on as ItemChanged. A process-wide
 * accessibility factory makes a screen reader report the tagged tool buttons as page tabs with a
 * selected state. The free functions build the version text and the two link addresses from one
 * shared site prefix.
 */
#include "shell/Banner.h"

#include "widgets/Pictures.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString MakerSite = QStringLiteral("https://pixshelf.example.org");
// Dynamic property that Tab sets and PageTabFactory checks, so only the banner's own buttons get
// the page-tab interface.
const char* const PageTabProperty = "pixshelfPageTab";

// The banner's tabs are buttons to the mouse and page tabs to a screen reader.
class TPageTabAccessible : public QAccessibleWidget
{
public:
    // Reports the role as PageTab rather than the button role a tool button would normally get.
    explicit TPageTabAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::PageTab)
    {
    }

    // Starts from the widget's own state and adds selectable, and selected while the button is
    // checked, so the checked tab reads as the current page.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->isChecked();
        return state;
    }
    // Offers only the press action; other actions that QAccessibleWidget would list are not
    // exposed.
    QStringList actionNames() const override { return { pressAction() }; }
    // A press goes through click(), so the button group's toggling and the banner's ItemChanged
    // run just as for a mouse click.
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            tab()->click();
    }

private:
    // The cast is sound because PageTabFactory creates this interface only for QToolButton
    // objects.
    QToolButton* tab() const { return static_cast<QToolButton*>(widget()); }
};

// Returns nullptr for every other object, which lets Qt fall back to its normal accessible
// interface for it.
QAccessibleInterface* PageTabFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<QToolButton*>(object); button && button->property(PageTabProperty).toBool())
        return new TPageTabAccessible(button);
    return nullptr;
}

// Parent must be non-null, because the icon size is taken from its font metrics.
QToolButton* Tab(const char* name, const QString& text, const QIcon& icon, QWidget* parent)
{
    auto* tab = new QToolButton(parent);
    // Before anything announces the button, so a screen reader meets it as a tab from the start.
    tab->setProperty(PageTabProperty, true);
    tab->setObjectName(QLatin1String(name));
    tab->setText(text);
    tab->setAccessibleName(text);
    tab->setIcon(icon);
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    tab->setFocusPolicy(Qt::StrongFocus);
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Icon side is two text lines plus 4 pixels; with a font height of 16 that gives 36 x 36.
    const int side = parent->fontMetrics().height() * 2 + 4;
    tab->setIconSize(QSize(side, side));
    return tab;
}

} // namespace

QString VersionText()
{
    // PIXSHELF_VERSION must expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(PIXSHELF_VERSION);
}

QString FeedbackAddress()
{
    return MakerSite + QStringLiteral("/pixshelf/#feedback");
}

QString VersionAddress()
{
    // The current version is added to the query so the site receives it.
    return MakerSite + QStringLiteral("/pixshelf/?version=") + VersionText();
}

// Flat, so no button frame shows. WA_Hover makes entering and leaving the widget repaint it, so
// the underline in paintEvent follows the mouse. TabFocus lets the keyboard reach it but a click
// does not take focus.
TLinkLabel::TLinkLabel(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

// The text's width plus 4 and its height plus 2, leaving room for the 2-pixel right inset used in
// paintEvent.
QSize TLinkLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(text()) + 4, metrics.height() + 2 };
}

// Draws only the text, skipping the button style. It is underlined while hovered or focused, blue
// while hovered and navy otherwise, and right-aligned 2 pixels in from the edge.
void TLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool hot = underMouse();
    QFont font = this->font();
    font.setUnderline(hot || hasFocus());
    painter.setFont(font);
    painter.setPen(hot ? QColor(Qt::blue) : QColor(0, 0, 128));
    painter.drawText(rect().adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text());
}

TBanner::TBanner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Banner"));
    // The static's initialiser runs once per process, so a second banner does not install the
    // factory a second time.
    static const bool factoryInstalled = (QAccessible::installFactory(PageTabFactory), true);
    (void)factoryInstalled;
    setAutoFillBackground(false);
    OrganizeTab = Tab("OrganizeTab", QStringLiteral("Organize"), TabPicture(TTabPicture::Organize), this);
    ConfigureTab = Tab("ConfigureTab", QStringLiteral("Configure"), TabPicture(TTabPicture::Configure), this);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    m_tabs->addButton(OrganizeTab, 0);
    m_tabs->addButton(ConfigureTab, 1);
    OrganizeTab->setChecked(true);
    // The group fires this once for the tab turning off and once for the one turning on. Both send
    // a state-change event for the selected flag, so a screen reader refreshes each tab.
    connect(m_tabs, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (auto* tab = m_tabs->button(id)) {
            QAccessibleStateChangeEvent change(tab, [] {
                QAccessible::State state;
                state.selected = true;
                return state;
            }());
            QAccessible::updateAccessibility(&change);
        }
        // ItemChanged is sent only for the tab that became checked, so one switch emits it once.
        if (on)
            emit ItemChanged(id);
    });

    VersionLabel = new TLinkLabel(QStringLiteral("Check Version"), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    FeedbackLabel = new TLinkLabel(QStringLiteral("Submit Feeback "), this);
    FeedbackLabel->setObjectName(QStringLiteral("FeedbackLabel"));

    // Margins, spacing and height all scale with the average character width, so the banner grows
    // with the font.
    const int unit = fontMetrics().averageCharWidth();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(unit, unit / 2, unit * 2, unit / 2);
    row->setSpacing(unit / 2);
    row->addWidget(OrganizeTab, 0, Qt::AlignBottom);
    row->addWidget(ConfigureTab, 0, Qt::AlignBottom);
    row->addStretch(1);
    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    links->addWidget(VersionLabel, 0, Qt::AlignRight);
    links->addWidget(FeedbackLabel, 0, Qt::AlignRight);
    row->addLayout(links);
    // The height is 80 sixths of the average character width; at a width of 6 that is 80 pixels.
    setFixedHeight(unit * 80 / 6);
}

// The ids are 0 for Organize and 1 for Configure. It gives -1 only when no tab is checked, which
// the exclusive group and the initial check keep from happening.
int TBanner::ItemIndex() const
{
    return m_tabs->checkedId();
}

// An index with no button in the group is ignored. Checking a tab triggers idToggled, so
// ItemChanged is emitted as for a click.
void TBanner::SetItemIndex(int index)
{
    if (QAbstractButton* tab = m_tabs->button(index))
        tab->setChecked(true);
}

void TBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cache is rebuilt only when the widget size or the device pixel ratio changes. Ordinary
    // repaints only copy the pixmap.
    if (m_background.size() != size() * devicePixelRatioF()) {
        // The background with the program's logo centred on it, made once per size.
        m_background = BannerBackground(size(), devicePixelRatioF());
        QPainter logo(&m_background);
        const QImage picture = LogoPicture(devicePixelRatioF());
        const QSizeF units = picture.deviceIndependentSize();
        // In the middle of the room between the tabs and the links.
        const int left = ConfigureTab->geometry().right();
        const int right = std::min(VersionLabel->x(), FeedbackLabel->x());
        // If the Configure tab ends at 150, the links start at 550 and the logo is 100 wide, the
        // logo is drawn from 300, so it spans 300 to 400, centred on 350.
        logo.drawImage(QPointF((left + right - units.width()) / 2, (height() - units.height()) / 2), picture);
    }
    painter.drawPixmap(0, 0, m_background);
    // A one-pixel line on the bottom row separates the banner from the page below it.
    painter.setPen(QColor(0xc5, 0xd3, 0xe6));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
