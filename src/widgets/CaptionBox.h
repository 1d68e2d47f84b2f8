#pragma once

// Owner-drawn lists whose items are "Title|Description" with a picture: the title on the first
// line, the description in a quieter colour under it. Screen readers get each item's title as its
// name and the description as its description.

#include <QComboBox>
#include <QListWidget>
#include <QStyledItemDelegate>

// Draws one caption item; shared by the drop-down list, its closed box and the list box.
class TCaptionDelegate : public QStyledItemDelegate
{
public:
    explicit TCaptionDelegate(QObject* parent = nullptr);

    // Row height = picture height + RowExtra.
    QSize PictureSize;
    int RowExtra = 2;
    int RowHeight() const { return PictureSize.height() + RowExtra; }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The item's content (picture, title, description) in rect, in the colours of the state.
    void PaintContent(QPainter& painter, const QRect& rect, const QIcon& picture, const QString& title,
        const QString& description, const QPalette& palette, bool selected, bool enabled) const;
    int ContentWidth(const QFont& font, const QString& title, const QString& description) const;
};

// The text after "|" of an item, stored under this role (and as its accessible description).
inline constexpr int CaptionDescriptionRole = Qt::AccessibleDescriptionRole;

// Sets the item's title, description and picture from "Title|Description".
void SetCaptionItem(
    QAbstractItemModel& model, const QModelIndex& index, const QString& caption, const QIcon& picture);

// A fixed drop-down list of caption items.
class TCaptionComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCaptionComboBox(QWidget* parent = nullptr);

    void AddCaptionItem(const QString& caption, const QIcon& picture);
    QString Description(int index) const;

    void SetPictureSize(QSize size);
    void SetRowExtra(int extra);
    int RowHeight() const { return m_delegate->RowHeight(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCaptionDelegate* m_delegate;
};

// A list box of caption items.
class TCaptionListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TCaptionListBox(QWidget* parent = nullptr);

    void AddCaptionItem(const QString& caption, const QIcon& picture);
    QString Description(int row) const;

    void SetPictureSize(QSize size);
    void SetRowExtra(int extra);
    int RowHeight() const { return m_delegate->RowHeight(); }

private:
    TCaptionDelegate* m_delegate;
};
