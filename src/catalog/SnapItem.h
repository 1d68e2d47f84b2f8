#pragma once

#include "catalog/SnapValues.h"
#include "xml/XMLObjects.h"

#include <QImage>

#include <memory>

class TSnapItem;

// One catalog record in memory: its element in the catalog document and the values the
// organizer reads, cached. The writers change the element and the cached value together.
class ISnapItem
{
public:
    virtual ~ISnapItem() = default;
    virtual INodePtr Node() const = 0;
    virtual void SetNode(const INodePtr& node) = 0;
    // The thumbnail as loaded by the organizer list; a null image until first drawn.
    virtual QImage Thumbnail() const = 0;
    virtual void SetThumbnail(const QImage& picture) = 0;
    virtual QString Key() const = 0;
    virtual void SetName(const QString& value) = 0;
    virtual qint32 Size() const = 0;
    virtual void SetSize(qint32 value) = 0;
    virtual qint32 Width() const = 0;
    virtual void SetWidth(qint32 value) = 0;
    virtual qint32 Height() const = 0;
    virtual void SetHeight(qint32 value) = 0;
    virtual TDateTime Date() const = 0;
    virtual void SetDate(TDateTime value) = 0;
    virtual QString Tags() const = 0;
    virtual void SetTags(const QString& text) = 0;
    virtual QString TagKey() const = 0;
    // The implementing object, through which the catalog reads and updates the fields directly.
    virtual TSnapItem* Self() = 0;
};

using ISnapItemPtr = std::shared_ptr<ISnapItem>;

class TSnapItem final : public ISnapItem
{
public:
    INodePtr Node() const override { return m_node; }
    void SetNode(const INodePtr& node) override { m_node = node; }
    QImage Thumbnail() const override { return m_thumbnail; }
    void SetThumbnail(const QImage& picture) override { m_thumbnail = picture; }
    QString Key() const override { return Values.Key; }
    void SetName(const QString& value) override;
    qint32 Size() const override { return Values.Size; }
    void SetSize(qint32 value) override;
    qint32 Width() const override { return Values.Width; }
    void SetWidth(qint32 value) override;
    qint32 Height() const override { return Values.Height; }
    void SetHeight(qint32 value) override;
    TDateTime Date() const override { return Values.Date; }
    void SetDate(TDateTime value) override;
    QString Tags() const override { return Values.Tags; }
    void SetTags(const QString& text) override;
    QString TagKey() const override { return Values.TagKey; }
    TSnapItem* Self() override { return this; }

    // Records a "source" value written to the element (by the catalog's own writers).
    void SetSourceCache(const QString& source);

    // Read freely; change only through the writers above (or call ValuesChanged after), so
    // the organizer's find index sees the change.
    TSnapValues Values;

    // A process-wide count of changes to any item's values.
    static quint64 Generation();
    static void ValuesChanged();

private:
    INodePtr m_node;
    QImage m_thumbnail;
};

// The tags of a record: the texts of the children of its "tags" element (made when missing),
// joined with ", ".
QString ReadTags(const INodePtr& node);
// Replaces the record's tag elements by the comma-separated pieces of text, each trimmed of
// blanks and control characters; empty pieces are dropped, case and duplicates kept.
void WriteTags(const INodePtr& node, const QString& text);
