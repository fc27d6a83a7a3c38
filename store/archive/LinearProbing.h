#pragma once

#include <cstddef>

// Erasing from an open-addressing table with linear probing and no tombstones: once the slot
// at gap is emptied, each later slot of the same run moves back into the gap unless its home
// lies cyclically between the gap and itself, so that every entry stays reachable from its
// home. The slot count must be a power of two; isFree(slot) and homeOf(slot) describe a slot.
template <typename Slots, typename IsFree, typename HomeOf>
void ShiftBackAfterErase(Slots& slots, std::size_t gap, IsFree isFree, HomeOf homeOf) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t j = (gap + 1) & mask; !isFree(slots[j]); j = (j + 1) & mask) {
        const std::size_t home = homeOf(slots[j]);
        const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (!stays) {
            slots[gap] = slots[j];
            gap = j;
        }
    }
    slots[gap] = {};
}
