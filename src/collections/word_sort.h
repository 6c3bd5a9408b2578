#pragma once
// A stable sort of items by a 64-bit unsigned key, in time linear in the
// items: a least-significant-byte radix sort that deals the items by one key
// byte per pass and skips the bytes that every key shares (the high bytes of
// file offsets, say). Items with equal keys keep their order, so items
// gathered in the order of a second key come out ordered by both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unitdocs {

/// Sorts items [0, n) by keyOf(item), a std::uint64_t, stably. Items are
/// copied, so they should be small. Allocates about 16 bytes per item while
/// it runs (std::bad_alloc when that fails, with the items as they were).
template <class Item, class KeyOf>
void StableSortByWord(Item* items, std::size_t n, KeyOf keyOf) {
  // Few items sort faster by comparisons than by eight passes of 256 buckets.
  constexpr std::size_t kFew = 256;
  if (n < 2) return;
  struct Slot {
    std::uint64_t Key;
    Item Value;
  };
  std::vector<Slot> slots(n);
  for (std::size_t i = 0; i < n; ++i) slots[i] = {keyOf(items[i]), items[i]};
  if (n <= kFew) {
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.Key < b.Key; });
  } else {
    std::vector<Slot> dealt(n);
    std::uint64_t differ = 0;  // the bits in which some key differs from the first
    for (const Slot& slot : slots) differ |= slot.Key ^ slots[0].Key;
    for (int shift = 0; shift < 64; shift += 8) {
      if (((differ >> shift) & 0xFF) == 0) continue;
      std::size_t starts[256] = {};
      for (const Slot& slot : slots) ++starts[(slot.Key >> shift) & 0xFF];
      std::size_t at = 0;
      for (std::size_t& start : starts) {
        const std::size_t count = start;
        start = at;
        at += count;
      }
      for (const Slot& slot : slots) dealt[starts[(slot.Key >> shift) & 0xFF]++] = slot;
      slots.swap(dealt);
    }
  }
  for (std::size_t i = 0; i < n; ++i) items[i] = slots[i].Value;
}

}  // namespace unitdocs
