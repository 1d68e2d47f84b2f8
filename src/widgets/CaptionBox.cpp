/*
 * Draws list and combo items as a picture followed by a bold title and, below it, a fainter
 * description, each cut short with an ellipsis to fit. SetCaptionItem splits a "Title|Description"
 * caption into the display role and CaptionDescriptionRole. TCaptionDelegate paints and measures
 * item rows; TCaptionComboBox uses the same delegate for its open list and calls PaintContent
 * itself to draw the closed box, while TCaptionListBox only installs it. Picture size and row
 * extra live on the delegate, so each setter asks its widget to lay out again.
 */
#include "widgets/CaptionBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Used at both edges and between picture and text; ContentWidth must add up the same gaps that
// PaintContent leaves.
constexpr int Padding = 6;

QFont TitleFont(QFont font)
{
    font.setBold(true);
    return font;
}

// Blends each channel in a straight line: amount 0 gives a, 1 gives b; the result is opaque.
QColor Mix(const QColor& a, const QColor& b, qreal amount)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
        a.greenF() + (b.greenF() - a.greenF()) * amount, a.blueF() + (b.blueF() - a.blueF()) * amount);
}

} // namespace

TCaptionDelegate::TCaptionDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , PictureSize(32, 32)
{
}

void TCaptionDelegate::PaintContent(QPainter& painter, const QRect& rect, const QIcon& picture,
    const QString& title, const QString& description, const QPalette& palette, bool selected,
    bool enabled) const
{
    // The picture is centered vertically: in a 48 px row a 32 px picture starts 8 px below the
    // top.
    const QRect pictureRect(rect.left() + Padding, rect.top() + (rect.height() - PictureSize.height()) / 2,
        PictureSize.width(), PictureSize.height());
    picture.paint(&painter, pictureRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const QColor text = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // When not selected, the description's color is 38% of the way from the text color toward the
    // background; when selected it matches the title.
    const QColor quiet = selected ? text : Mix(text, palette.color(group, QPalette::Base), 0.38);
    // right() is inclusive, hence the +1: a 32 px picture at x 6 ends at 37, so the text starts at
    // 37 + 1 + 6 + 2 = 46.
    const int left = pictureRect.right() + 1 + Padding + 2;
    // The width is clamped to 0 so that a very narrow row never gets a negative text area.
    const QRect textRect(left, rect.top(), std::max(0, rect.right() - Padding - left), rect.height());

    const QFont titleFont = TitleFont(painter.font());
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics plainMetrics(painter.font());
    const int lines
        = description.isEmpty() ? titleMetrics.height() : titleMetrics.height() + plainMetrics.height();
    // The title and description are centered as one block: a 40 px row with lines of 16 and 14 px
    // starts the title 5 px down.
    const int top = textRect.top() + (textRect.height() - lines) / 2;

    // The bold font is undone before the description, which is drawn in the painter's own font.
    painter.save();
    painter.setFont(titleFont);
    painter.setPen(text);
    painter.drawText(QRect(textRect.left(), top, textRect.width(), titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(title, Qt::ElideRight, textRect.width()));
    painter.restore();
    if (!description.isEmpty()) {
        painter.save();
        painter.setPen(quiet);
        painter.drawText(
            QRect(textRect.left(), top + titleMetrics.height(), textRect.width(), plainMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            plainMetrics.elidedText(description, Qt::ElideRight, textRect.width()));
        painter.restore();
    }
}

int TCaptionDelegate::ContentWidth(const QFont& font, const QString& title, const QString& description) const
{
    const int text = std::max(QFontMetrics(TitleFont(font)).horizontalAdvance(title),
        QFontMetrics(font).horizontalAdvance(description));
    // Mirrors PaintContent: with a 32 px picture and 100 px of text the width is 6 + 32 + 6 + 2 +
    // 100 + 6 = 152.
    return Padding + PictureSize.width() + Padding + 2 + text + Padding;
}

void TCaptionDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style draws only the item background and selection, because text and icon are cleared;
    // the content is painted on top of it.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    painter->setFont(option.font);
    PaintContent(*painter, option.rect, index.data(Qt::DecorationRole).value<QIcon>(),
        index.data(Qt::DisplayRole).toString(), index.data(CaptionDescriptionRole).toString(), option.palette,
        selected, enabled);
    painter->restore();
}

QSize TCaptionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height always leaves room for two lines plus 4 px, even for an item without a
    // description.
    return { ContentWidth(option.font, index.data(Qt::DisplayRole).toString(),
                 index.data(CaptionDescriptionRole).toString()),
        std::max(RowHeight(),
            QFontMetrics(TitleFont(option.font)).height() + QFontMetrics(option.font).height() + 4) };
}

void SetCaptionItem(
    QAbstractItemModel& model, const QModelIndex& index, const QString& caption, const QIcon& picture)
{
    // The caption is split at the first bar only: "Save|To disk|now" gives the title "Save" and
    // the description "To disk|now"; without a bar the description is empty.
    const qsizetype bar = caption.indexOf(QLatin1Char('|'));
    const QString title = bar < 0 ? caption : caption.left(bar);
    const QString description = bar < 0 ? QString() : caption.mid(bar + 1);
    model.setData(index, title, Qt::DisplayRole);
    model.setData(index, description, CaptionDescriptionRole);
    model.setData(index, picture, Qt::DecorationRole);
}

TCaptionComboBox::TCaptionComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_delegate(new TCaptionDelegate(this))
{
    // The delegate's parent is this box, so it lives exactly as long as the box.
    setItemDelegate(m_delegate);
    // The closed box tells its description too, as the list's items do.
    connect(this, &QComboBox::currentIndexChanged, this,
        [this](int index) { setAccessibleDescription(Description(index)); });
}

void TCaptionComboBox::AddCaptionItem(const QString& caption, const QIcon& picture)
{
    // The empty text is replaced at once by the title that SetCaptionItem stores in the display
    // role.
    addItem(QString());
    SetCaptionItem(*model(), model()->index(count() - 1, 0), caption, picture);
    // The accessible description is also set here, when the new item is the first one or the
    // current one.
    if (count() == 1 || currentIndex() == count() - 1)
        setAccessibleDescription(Description(currentIndex()));
    // The open list shows every description whole, even where the closed box must shorten it.
    view()->setMinimumWidth(sizeHint().width());
    updateGeometry();
}

QString TCaptionComboBox::Description(int index) const
{
    return index < 0 ? QString() : itemData(index, CaptionDescriptionRole).toString();
}

void TCaptionComboBox::SetPictureSize(QSize size)
{
    m_delegate->PictureSize = size;
    setIconSize(size);
    updateGeometry();
    update();
}

void TCaptionComboBox::SetRowExtra(int extra)
{
    m_delegate->RowExtra = extra;
    updateGeometry();
    update();
}

QSize TCaptionComboBox::sizeHint() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, m_delegate->ContentWidth(font(), itemText(i), Description(i)));
    // The width is that of the widest item; the height fits two lines plus 2 px; the style then
    // adds its frame and arrow.
    const QSize content(widest, std::max(RowHeight(), 2 * fontMetrics().height() + 2));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
}

QSize TCaptionComboBox::minimumSizeHint() const
{
    // The closed box may become as narrow as a plain combo box, where text is shortened, but never
    // shorter than two lines.
    return { QComboBox::minimumSizeHint().width(), sizeHint().height() };
}

void TCaptionComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only the frame and arrow; the current item's content is painted by the
    // delegate below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0)
        return;
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The edit field is widened by Padding/2 (3 px) to the left.
    m_delegate->PaintContent(painter, field.adjusted(-Padding / 2, 0, 0, 0),
        itemData(currentIndex(), Qt::DecorationRole).value<QIcon>(), itemText(currentIndex()),
        Description(currentIndex()), palette(), false, isEnabled());
}

TCaptionListBox::TCaptionListBox(QWidget* parent)
    : QListWidget(parent)
    , m_delegate(new TCaptionDelegate(this))
{
    setItemDelegate(m_delegate);
    // With uniform sizes the view measures only one item and uses that size for every row.
    setUniformItemSizes(true);
}

void TCaptionListBox::AddCaptionItem(const QString& caption, const QIcon& picture)
{
    addItem(QString());
    SetCaptionItem(*model(), model()->index(count() - 1, 0), caption, picture);
}

QString TCaptionListBox::Description(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(CaptionDescriptionRole).toString() : QString();
}

void TCaptionListBox::SetPictureSize(QSize size)
{
    m_delegate->PictureSize = size;
    setIconSize(size);
    // Lays the items out again so that rows pick up the delegate's new size hint.
    doItemsLayout();
}

void TCaptionListBox::SetRowExtra(int extra)
{
    m_delegate->RowExtra = extra;
    doItemsLayout();
}
