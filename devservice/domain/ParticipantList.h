// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/Participant.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::devservice {

/// The people in a room, in the order they came in. Each one keeps its address while it is
/// listed, so a reference held across someone else's arrival or departure stays good.
class ParticipantList {
    using Items = std::vector<std::unique_ptr<Participant>>;

    // Wraps a vector iterator over unique_ptrs and dereferences twice, so callers see Participant
    // rather than the pointer. The const form yields const Participant.
    template <typename Base, typename Value> class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Participant;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(Base base)
            : m_base(base) {}
        Value& operator*() const { return **m_base; }
        Value* operator->() const { return m_base->get(); }
        Iterator& operator++() {
            ++m_base;
            return *this;
        }
        Iterator operator++(int) {
            Iterator copy = *this;
            ++m_base;
            return copy;
        }
        // Equality compares only the wrapped vector iterators.
        bool operator==(const Iterator& other) const = default;

    private:
        Base m_base{};
    };

public:
    using iterator = Iterator<Items::iterator, Participant>;
    using const_iterator = Iterator<Items::const_iterator, const Participant>;

    // Each participant lives on the heap, so the returned reference survives vector growth until
    // that participant is taken.
    Participant& add(Participant participant) {
        m_items.push_back(std::make_unique<Participant>(std::move(participant)));
        return *m_items.back();
    }
    /// Takes someone off the list and answers who it was.
    std::optional<Participant> take(const QUuid& id) {
        // This is a linear search. The participant is moved out before its slot is erased, so
        // references to it dangle afterwards while others stay valid. An unknown id gives nullopt.
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if ((*it)->id == id) {
                Participant taken = std::move(**it);
                m_items.erase(it);
                return taken;
            }
        }
        return std::nullopt;
    }
    // Although const, find hands back a mutable pointer, because only the unique_ptrs are const
    // here. It returns the first match, or null.
    Participant* find(const QUuid& id) const {
        for (const auto& item : m_items) {
            if (item->id == id)
                return item.get();
        }
        return nullptr;
    }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    // Iteration follows arrival order, since add always appends.
    iterator begin() { return iterator(m_items.begin()); }
    iterator end() { return iterator(m_items.end()); }
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    Items m_items;
};

} // namespace tarnwick::devservice
