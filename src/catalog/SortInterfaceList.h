#pragma once

#include <QRecursiveMutex>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// A list of shared item references guarded by a re-entrant lock. The catalog keeps all its
// records in one and the organizer's filtered, sorted view in another. Every operation holds
// the lock for its duration; Lock/Unlock group several operations.
template <class T> class TSortInterfaceList
{
public:
    using Ref = std::shared_ptr<T>;
    using Guard = std::lock_guard<QRecursiveMutex>;

    TSortInterfaceList() = default;
    TSortInterfaceList(const TSortInterfaceList&) = delete;
    TSortInterfaceList& operator=(const TSortInterfaceList&) = delete;

    Ref Get(int index) const
    {
        Guard g(m_lock);
        check(index);
        return m_items[size_t(index)];
    }
    Ref operator[](int index) const { return Get(index); }
    int Capacity() const
    {
        Guard g(m_lock);
        return int(m_items.capacity());
    }
    int Count() const
    {
        Guard g(m_lock);
        return int(m_items.size());
    }
    void Put(int index, Ref item)
    {
        Guard g(m_lock);
        ++m_version;
        check(index);
        m_items[size_t(index)] = std::move(item);
    }
    void SetCapacity(int capacity)
    {
        Guard g(m_lock);
        ++m_version;
        if (capacity < int(m_items.size()))
            throw std::out_of_range("List capacity out of bounds");
        m_items.reserve(size_t(capacity));
    }
    // Growing fills with empty references.
    void SetCount(int count)
    {
        Guard g(m_lock);
        ++m_version;
        if (count < 0)
            throw std::out_of_range("List count out of bounds");
        m_items.resize(size_t(count));
    }
    void Clear()
    {
        Guard g(m_lock);
        ++m_version;
        m_items.clear();
    }
    void Delete(int index)
    {
        Guard g(m_lock);
        ++m_version;
        check(index);
        m_items.erase(m_items.begin() + index);
    }
    void Exchange(int a, int b)
    {
        Guard g(m_lock);
        ++m_version;
        check(a);
        check(b);
        std::swap(m_items[size_t(a)], m_items[size_t(b)]);
    }
    Ref First() const { return Get(0); }
    int IndexOf(const Ref& item) const
    {
        Guard g(m_lock);
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : int(it - m_items.begin());
    }
    int Add(Ref item)
    {
        Guard g(m_lock);
        ++m_version;
        m_items.push_back(std::move(item));
        return int(m_items.size()) - 1;
    }
    void Insert(int index, Ref item)
    {
        Guard g(m_lock);
        ++m_version;
        if (index < 0 || index > int(m_items.size()))
            throw std::out_of_range("List index out of bounds");
        m_items.insert(m_items.begin() + index, std::move(item));
    }
    Ref Last() const
    {
        Guard g(m_lock);
        return Get(int(m_items.size()) - 1);
    }
    // The index the item had, or -1 when it was not in the list.
    int Remove(const Ref& item)
    {
        Guard g(m_lock);
        const int index = IndexOf(item);
        if (index >= 0) {
            m_items.erase(m_items.begin() + index);
            ++m_version;
        }
        return index;
    }
    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

    // Clears the list and appends every item of source that passes; a copy of all items
    // without a predicate. source may be this list itself.
    void FilteredCopy(const TSortInterfaceList& source)
    {
        std::scoped_lock both(m_lock, source.m_lock);
        if (&source == this)
            return;
        ++m_version;
        m_items.clear();
        m_items.reserve(source.m_items.size());
        m_items.insert(m_items.end(), source.m_items.begin(), source.m_items.end());
    }
    template <class Predicate> void FilteredCopy(const TSortInterfaceList& source, Predicate&& pass)
    {
        std::scoped_lock both(m_lock, source.m_lock);
        ++m_version;
        if (&source == this) {
            std::erase_if(m_items, [&](const Ref& item) { return !pass(item); });
            return;
        }
        m_items.clear();
        for (const Ref& item : source.m_items)
            if (pass(item))
                m_items.push_back(item);
    }

    // Replaces the whole content.
    void Assign(std::vector<Ref>&& items)
    {
        Guard g(m_lock);
        ++m_version;
        m_items = std::move(items);
    }

    // Changes with every change of membership or order, so caches built from the list can
    // tell that they are stale.
    quint64 Version() const
    {
        Guard g(m_lock);
        return m_version;
    }

    // Unstable sort with a three-way compare (negative, zero, positive).
    template <class Compare> void Sort(Compare&& compare)
    {
        Guard g(m_lock);
        ++m_version;
        std::sort(
            m_items.begin(), m_items.end(), [&](const Ref& a, const Ref& b) { return compare(a, b) < 0; });
    }

    // Unstable sort by a key taken once per item; keyLess orders two keys. Far fewer cache
    // misses than comparing through the items when the list is large.
    template <class KeyOf, class KeyLess> void SortByKey(KeyOf&& keyOf, KeyLess&& keyLess)
    {
        Guard g(m_lock);
        ++m_version;
        using Key = std::decay_t<decltype(keyOf(*m_items.front()))>;
        std::vector<std::pair<Key, size_t>> indexed;
        indexed.reserve(m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i)
            indexed.emplace_back(keyOf(*m_items[i]), i);
        std::sort(indexed.begin(), indexed.end(),
            [&](const auto& a, const auto& b) { return keyLess(a.first, b.first); });
        std::vector<Ref> sorted;
        sorted.reserve(m_items.size());
        for (const auto& entry : indexed)
            sorted.push_back(std::move(m_items[entry.second]));
        m_items.swap(sorted);
    }

    // The first item that passes, or null; the list stays locked meanwhile.
    template <class Predicate> Ref FindFirst(Predicate&& pass) const
    {
        Guard g(m_lock);
        for (const Ref& item : m_items)
            if (pass(item))
                return item;
        return nullptr;
    }

    // A snapshot for iteration outside the lock.
    std::vector<Ref> Items() const
    {
        Guard g(m_lock);
        return m_items;
    }

private:
    void check(int index) const
    {
        if (index < 0 || index >= int(m_items.size()))
            throw std::out_of_range("List index out of bounds");
    }

    mutable QRecursiveMutex m_lock;
    std::vector<Ref> m_items;
    quint64 m_version = 0;
};
