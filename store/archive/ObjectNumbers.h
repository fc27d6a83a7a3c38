#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

// The table number of every object an archive reader made, by the object's address. Entries
// are only ever added, so a flat table with linear probing serves: one allocation per growth
// and no node per entry, which matters for the hundreds of thousands of objects of a large file.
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

    // The slot of the object, or the empty slot where it would go.
    std::size_t Find(const void* object) const {
        const std::size_t mask = m_slots.size() - 1;
        // Heap addresses share their low bits; a multiplicative hash spreads them.
        auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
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
