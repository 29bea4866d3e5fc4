#pragma once
// A list of observers that may join or leave while they are being told.
// A walk tells each observer that is in the list when the walk reaches it,
// once: one that left before its turn (itself or through another) is not
// told, and none is skipped because an earlier one left. One that joins
// during a walk is told by that walk too, at the end.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace filbrac::data {

template <class T>
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    // An observer added twice is kept once.
    void add(T* item)
    {
        if (item && std::find(m_items.begin(), m_items.end(), item) == m_items.end())
            m_items.push_back(item);
    }
    void remove(T* item)
    {
        const auto found = std::find(m_items.begin(), m_items.end(), item);
        if (found == m_items.end())
            return;
        const auto position = static_cast<std::size_t>(found - m_items.begin());
        m_items.erase(found);
        // Walks in progress: everything after the removed one moved up one place.
        for (Walk* walk = m_walks; walk; walk = walk->outer)
            if (walk->next > position)
                --walk->next;
    }
    // Empties the list and hands its observers over; walks in progress end.
    std::vector<T*> takeAll()
    {
        for (Walk* walk = m_walks; walk; walk = walk->outer)
            walk->next = 0;
        return std::exchange(m_items, {});
    }
    const std::vector<T*>& items() const { return m_items; }

    // Calls tell(observer) for each observer, as the header says; stops early
    // when an observer's call throws.
    template <class F>
    void forEach(F&& tell)
    {
        Walk walk{0, m_walks};
        m_walks = &walk;
        struct Unlink {
            ObserverList& list;
            Walk& walk;
            ~Unlink() { list.m_walks = walk.outer; }
        } unlink{*this, walk};
        while (walk.next < m_items.size())
            tell(m_items[walk.next++]);
    }

private:
    // One walk in progress (walks nest when an observer's call starts another).
    struct Walk {
        std::size_t next;
        Walk* outer;
    };
    std::vector<T*> m_items;
    Walk* m_walks = nullptr;
};

} // namespace filbrac::data
