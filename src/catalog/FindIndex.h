#pragma once

#include "catalog/FindFilter.h"
#include "catalog/SnapItem.h"
#include "catalog/SortInterfaceList.h"

#include <vector>

// A compact copy of what the find language and the sort orders read from every record: the
// keys in one contiguous buffer and the small values in one array. A refresh then scans
// memory in order instead of visiting a hundred thousand objects scattered over the heap.
// It is rebuilt when the list or any item's values changed since it was built.
class TFindIndex
{
public:
    // Brings the index up to date with the list; cheap when nothing changed.
    void Update(const TSortInterfaceList<ISnapItem>& items);
    // Makes the list of every entry in that order now, so that a refresh later only filters.
    void Prepare(TSortOrder order) const { Order(order); }
    // The items that pass the filter, in the sort order.
    std::vector<ISnapItemPtr> Select(const TFindFilter& filter, TSortOrder order) const;

private:
    struct Entry
    {
        quint32 KeyOffset;
        quint32 KeyLength;
        quint32 TagOffset;
        quint32 TagLength;
        quint64 KeyMask;
        quint64 TagMask;
        double Date;
        qint32 Size;
        TSourceKind Source;
        bool Untagged;
    };
    QStringView Key(const Entry& e) const { return QStringView(m_text.data() + e.KeyOffset, e.KeyLength); }
    QStringView TagKey(const Entry& e) const { return QStringView(m_text.data() + e.TagOffset, e.TagLength); }
    void SortSelection(std::vector<quint32>& selection, TSortOrder order) const;
    const std::vector<quint32>& Order(TSortOrder order) const;

    std::vector<Entry> m_entries;
    std::vector<char16_t> m_text;
    std::vector<ISnapItemPtr> m_items;
    const void* m_list = nullptr;
    quint64 m_listVersion = 0;
    quint64 m_generation = 0;
    // Every entry in each sort order, made on first use after a rebuild, so that a refresh
    // only filters.
    mutable std::vector<quint32> m_orders[3];
    mutable bool m_ordersReady[3] = { false, false, false };
};

// The first eight UTF-16 units of a key packed in two numbers that order like the text, for
// sorting by name with few visits to the text itself.
struct TNamePrefix
{
    quint64 High = 0;
    quint64 Low = 0;
    auto operator<=>(const TNamePrefix&) const = default;
};
TNamePrefix NamePrefix(QStringView key);
