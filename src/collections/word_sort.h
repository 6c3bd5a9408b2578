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

// equalKeys(items, n) sorts a run of more than kSmall items whose keys are
// all equal.
template <class Item, class KeyOf, class TieLess, class EqualKeys>
void SortInPlace(Item* items, std::size_t n, int shift, KeyOf& keyOf, TieLess& tieLess, EqualKeys& equalKeys) {
  constexpr std::size_t kSmall = 32;  // sorted by comparisons
  for (;;) {
    if (shift < 0 && n > kSmall) {
      equalKeys(items, n);
      return;
    }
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
      // Every key has this byte: the next byte in which some keys differ is
      // found in one pass, not by a count at each byte they share.
      const std::uint64_t below = shift == 0 ? 0 : (std::uint64_t{1} << shift) - 1;
      const std::uint64_t first = keyOf(items[0]);
      std::uint64_t differ = 0;
      for (std::size_t i = 1; i < n; ++i) differ |= (keyOf(items[i]) ^ first) & below;
      shift -= 8;
      while (shift > 0 && ((differ >> shift) & 0xFF) == 0) shift -= 8;
      if (differ == 0) shift = -8;
      continue;
    }
    std::size_t from = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (ends[b] - from > 1) SortInPlace(items + from, ends[b] - from, shift - 8, keyOf, tieLess, equalKeys);
      from = ends[b];
    }
    return;
  }
}

// Sorts items [0, n) from the highest byte in which their keys differ.
template <class Item, class KeyOf, class TieLess, class EqualKeys>
void SortFrom(Item* items, std::size_t n, KeyOf& keyOf, TieLess& tieLess, EqualKeys& equalKeys) {
  if (n < 2) return;
  std::uint64_t differ = 0;  // the bits in which some key differs from the first
  for (std::size_t i = 1; i < n; ++i) differ |= keyOf(items[i]) ^ keyOf(items[0]);
  int shift = 56;
  while (shift > 0 && ((differ >> shift) & 0xFF) == 0) shift -= 8;
  if (differ == 0) shift = -8;
  SortInPlace(items, n, shift, keyOf, tieLess, equalKeys);
}

}  // namespace word_sort_detail

/// Sorts items [0, n) in place by keyOf(item), a std::uint64_t read from the
/// item itself, and items with equal keys by tieLess(a, b): a byte-wise radix
/// sort from the highest byte in which keys differ, with no room beyond the
/// items. Not stable: tieLess must tell apart the items whose order matters.
template <class Item, class KeyOf, class TieLess>
void SortByWordInPlace(Item* items, std::size_t n, KeyOf keyOf, TieLess tieLess) {
  auto equalKeys = [&tieLess](Item* run, std::size_t m) { std::sort(run, run + m, tieLess); };
  word_sort_detail::SortFrom(items, n, keyOf, tieLess, equalKeys);
}

/// SortByWordInPlace by two words: by firstOf(item), items with equal first
/// words by secondOf(item), and those with both equal by tieLess(a, b). A
/// long run of equal first words is dealt again by the second word.
template <class Item, class FirstOf, class SecondOf, class TieLess>
void SortByTwoWordsInPlace(Item* items, std::size_t n, FirstOf firstOf, SecondOf secondOf, TieLess tieLess) {
  auto secondThenTie = [&secondOf, &tieLess](const Item& a, const Item& b) {
    const std::uint64_t ka = secondOf(a);
    const std::uint64_t kb = secondOf(b);
    return ka != kb ? ka < kb : tieLess(a, b);
  };
  auto equalFirst = [&secondOf, &tieLess](Item* run, std::size_t m) { SortByWordInPlace(run, m, secondOf, tieLess); };
  word_sort_detail::SortFrom(items, n, firstOf, secondThenTie, equalFirst);
}

}  // namespace unitdocs
