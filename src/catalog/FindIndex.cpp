/*
 * Keeps a flat snapshot of a snap item list, so that find and sort run over contiguous entries
 * instead of the items. Update copies each item's key and tag key into one shared character
 * buffer, recording offsets, character masks, date, size, source and whether it is untagged. It
 * rebuilds only when the list, its version or the TSnapItem generation changed, and each rebuild
 * drops the cached sort orders. Order builds each order once per rebuild, and Select filters the
 * entries and returns the items in that order, so Update must come first.
 */
#include "catalog/FindIndex.h"

#include <algorithm>

TNamePrefix NamePrefix(QStringView key)
{
    TNamePrefix prefix;
    for (qsizetype i = 0; i < 8; ++i) {
        // Keys shorter than eight units are padded with 0, so "AB" packs below "ABC".
        const quint64 unit = i < key.size() ? key.at(i).unicode() : 0;
        if (i < 4)
            prefix.High = (prefix.High << 16) | unit;
        else
            prefix.Low = (prefix.Low << 16) | unit;
    }
    return prefix;
}

void TFindIndex::Update(const TSortInterfaceList<ISnapItem>& items)
{
    items.Lock();
    const quint64 version = items.Version();
    const quint64 generation = TSnapItem::Generation();
    // Nothing changed since the last rebuild, so the entries and cached orders stay valid.
    if (m_list == &items && m_listVersion == version && m_generation == generation) {
        items.Unlock();
        return;
    }
    // The items and the version are taken together while the list is locked, so the version
    // matches the items the entries are built from.
    m_items = items.Items();
    items.Unlock();
    m_list = &items;
    m_listVersion = version;
    m_generation = generation;

    // Every cached order indexes the old entries and must be rebuilt.
    for (bool& ready : m_ordersReady)
        ready = false;
    m_entries.clear();
    m_entries.reserve(m_items.size());
    m_text.clear();
    for (const ISnapItemPtr& ref : m_items) {
        const TSnapValues& v = ref->Self()->Values;
        Entry e;
        // Offsets and lengths are kept as quint32 into m_text, which holds each key followed by
        // its tag key.
        e.KeyOffset = quint32(m_text.size());
        e.KeyLength = quint32(v.Key.size());
        m_text.insert(m_text.end(), v.Key.utf16(), v.Key.utf16() + v.Key.size());
        e.TagOffset = quint32(m_text.size());
        e.TagLength = quint32(v.TagKey.size());
        m_text.insert(m_text.end(), v.TagKey.utf16(), v.TagKey.utf16() + v.TagKey.size());
        e.KeyMask = CharMask(v.Key);
        e.TagMask = CharMask(v.TagKey);
        e.Date = v.Date;
        e.Size = v.Size;
        e.Source = v.SourceKind;
        e.Untagged = v.Tags.isEmpty();
        m_entries.push_back(e);
    }
}

const std::vector<quint32>& TFindIndex::Order(TSortOrder order) const
{
    // Date maps to slot 0, name to 1 and size to 2; any other value shares the date slot.
    const int k = order == soName ? 1 : order == soSize ? 2 : 0;
    if (!m_ordersReady[k]) {
        std::vector<quint32>& all = m_orders[k];
        all.resize(m_entries.size());
        for (quint32 i = 0; i < all.size(); ++i)
            all[i] = i;
        // Sorted once per rebuild; later Select calls for this order reuse the result.
        SortSelection(all, order);
        m_ordersReady[k] = true;
    }
    return m_orders[k];
}

std::vector<ISnapItemPtr> TFindIndex::Select(const TFindFilter& filter, TSortOrder order) const
{
    const std::vector<quint32>& sorted = Order(order);
    std::vector<ISnapItemPtr> result;
    // With no filter, every item is returned in the cached order, without testing any entry.
    if (filter.IsEmpty()) {
        result.reserve(sorted.size());
        for (const quint32 i : sorted)
            result.push_back(m_items[i]);
        return result;
    }
    // Filter in storage order (memory in sequence), then keep the sorted order.
    std::vector<char> passes(m_entries.size());
    size_t count = 0;
    // Testing the entries in storage order walks m_entries and m_text in sequence. The sorted pass
    // below then only reads the flags.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        passes[i] = filter.Passes(e.Source, e.Untagged, Key(e), TagKey(e), e.KeyMask, e.TagMask);
        count += size_t(passes[i]);
    }
    result.reserve(count);
    for (const quint32 i : sorted)
        if (passes[i])
            result.push_back(m_items[i]);
    return result;
}

void TFindIndex::SortSelection(std::vector<quint32>& selection, TSortOrder order) const
{
    auto apply = [&](auto& keyed, auto less) {
        std::sort(keyed.begin(), keyed.end(), less);
        for (size_t i = 0; i < keyed.size(); ++i)
            selection[i] = keyed[i].second;
    };
    switch (order) {
    case soName: {
        std::vector<std::pair<TNamePrefix, quint32>> keyed;
        keyed.reserve(selection.size());
        for (const quint32 i : selection)
            keyed.emplace_back(NamePrefix(Key(m_entries[i])), i);
        // The packed first eight units settle most comparisons; only keys that agree on them
        // compare in full.
        apply(keyed, [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return Key(m_entries[a.second]).compare(Key(m_entries[b.second])) < 0;
        });
        break;
    }
    case soSize: {
        std::vector<std::pair<qint32, quint32>> keyed;
        keyed.reserve(selection.size());
        for (const quint32 i : selection)
            keyed.emplace_back(m_entries[i].Size, i);
        apply(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
        break;
    }
    case soDate:
    default: {
        std::vector<std::pair<double, quint32>> keyed;
        keyed.reserve(selection.size());
        for (const quint32 i : selection)
            keyed.emplace_back(m_entries[i].Date, i);
        // Larger dates come first, so the newest records lead.
        apply(keyed, [](const auto& a, const auto& b) { return a.first > b.first; });
        break;
    }
    }
}
