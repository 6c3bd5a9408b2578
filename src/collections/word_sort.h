#pragma once
// A sort of items by a 64-bit unsigned key in time linear in the items: an
// in-place most-significant-byte radix sort that deals the items by one key
// byte per level, skipping the bytes that every key shares (the high bytes
// of file offsets, say), and breaks ties by a comparison.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "collections/bucket_deal.h"

namespace unitdocs {

namespace word_sort_detail {

template <class Item, class KeyOf, class TieLess>
void SortInPlace(Item* items, std::size_t n, int shift, KeyOf& keyOf, TieLess& tieLess) {
  constexpr std::size_t kSmall = 32;  // sorted by comparisons
  for (;;) {
    if (n <= kSmall || shift < 0) {
      // Keys compared whole: the bytes above shift are equal already.
      std::sort(items, items + n, [&](const Item& a, const Item& b) {
        const std::uint64_t ka = keyOf(a);
        const std::uint64_t kb = keyOf(b);
        return ka != kb ? ka < kb : tieLess(a, b);
      });
      return;
    }
    std::size_t ends[256];
    if (!DealByBucket(items, n, [&](const Item& item) { return static_cast<std::size_t>((keyOf(item) >> shift) & 0xFF); },
                      ends)) {
      shift -= 8;
      continue;
    }
    std::size_t from = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (ends[b] - from > 1) SortInPlace(items + from, ends[b] - from, shift - 8, keyOf, tieLess);
      from = ends[b];
    }
    return;
  }
}

}  // namespace word_sort_detail

/// Sorts items [0, n) in place by keyOf(item), a std::uint64_t read from the
/// item itself, and items with equal keys by tieLess(a, b): a byte-wise radix
/// sort from the highest byte in which keys differ, with no room beyond the
/// items. Not stable: tieLess must tell apart the items whose order matters.
template <class Item, class KeyOf, class TieLess>
void SortByWordInPlace(Item* items, std::size_t n, KeyOf keyOf, TieLess tieLess) {
  if (n < 2) return;
  std::uint64_t differ = 0;  // the bits in which some key differs from the first
  for (std::size_t i = 1; i < n; ++i) differ |= keyOf(items[i]) ^ keyOf(items[0]);
  int shift = 56;
  while (shift > 0 && ((differ >> shift) & 0xFF) == 0) shift -= 8;
  if (differ == 0) shift = -8;
  word_sort_detail::SortInPlace(items, n, shift, keyOf, tieLess);
}

}  // namespace unitdocs
