#pragma once

#include "store/archive/LinearProbing.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

// A number for each object, by the object's address: the table number of every object an
// archive reader made, the URL entry of every bookmark in the URL index. A flat table with
// linear probing: one allocation per growth and no node per entry, which matters for the
// hundreds of thousands of objects of a large file. Erasing shifts the rest of a run back, so
// no tombstones pile up.
class CObjectNumbers {
public:
    // Enters the number of an object; a second entry for the same address replaces the first.
    void Insert(const void* object, quint32 number) {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        Slot& slot = m_slots[Find(object)];
        if (!slot.Object) {
            slot.Object = object;
            ++m_count;
        }
        slot.Number = number;
    }

    // The number of the object, entered as 0 when the object is new (added tells).
    quint32& NumberOf(const void* object, bool& added) {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        Slot& slot = m_slots[Find(object)];
        added = !slot.Object;
        if (added) {
            slot.Object = object;
            slot.Number = 0;
            ++m_count;
        }
        return slot.Number;
    }

    // Takes the object out; false when it was not there.
    bool Erase(const void* object) {
        if (m_slots.empty() || !object)
            return false;
        const std::size_t gap = Find(object);
        if (!m_slots[gap].Object)
            return false;
        ShiftBackAfterErase(
            m_slots, gap, [](const Slot& slot) { return !slot.Object; },
            [this](const Slot& slot) { return Home(slot.Object); });
        --m_count;
        return true;
    }

    // Makes room for this many objects in all.
    void Reserve(std::size_t objects) {
        while (objects * 2 > m_slots.size())
            Grow();
    }

    void Clear() {
        m_slots.clear();
        m_count = 0;
    }

    // The number entered for the object, or false.
    bool Lookup(const void* object, quint32& number) const {
        if (m_slots.empty() || !object)
            return false;
        const Slot& slot = m_slots[Find(object)];
        if (!slot.Object)
            return false;
        number = slot.Number;
        return true;
    }

    std::size_t Size() const { return m_count; }

private:
    struct Slot {
        const void* Object = nullptr;
        quint32 Number = 0;
    };

    // Where the object's run starts.
    std::size_t Home(const void* object) const {
        // Heap addresses share their low bits; a multiplicative hash spreads them.
        auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
    }

    // The slot of the object, or the empty slot where it would go.
    std::size_t Find(const void* object) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = Home(object);
        while (m_slots[i].Object && m_slots[i].Object != object)
            i = (i + 1) & mask;
        return i;
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(old.empty() ? 64 : old.size() * 2);
        for (const Slot& slot : old)
            if (slot.Object)
                m_slots[Find(slot.Object)] = slot;
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};
