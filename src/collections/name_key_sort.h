#pragma once
// A sort of items by a byte-string key in the order of CompareNameKeys
// (bytes unsigned, a key before every longer key it begins), stable, whose
// cost grows with the key bytes it reads rather than with n log n key
// comparisons: a most-significant-byte radix sort that deals the items into
// buckets by one key byte at a time, in place, and sorts small buckets by
// comparison. Equal keys are put back in their first order at the end.
//
// Each item is read through its key eight bytes at a time into a slot of its
// own, so a pass over a bucket touches only the slots, not the keys, which
// in a large run lie all over the heap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "collections/bucket_deal.h"
#include "collections/name_pool.h"

namespace unitdocs {

namespace name_key_sort_detail {

struct Slot {
  std::uint64_t Word;     // key bytes 8k .. 8k + 7 for the bucket's depth, big-endian, zeros past the end
  std::uint32_t Length;   // key length
  std::uint32_t Index;    // the item's place before the sort
};

// Buckets of at most this many slots are sorted by comparison.
constexpr std::size_t kSmallBucket = 32;

inline std::uint64_t WordAt(std::string_view key, std::size_t from) {
  std::uint64_t word = 0;
  for (std::size_t k = from; k < from + 8; ++k)
    word = (word << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
  return word;
}

// The bucket of a slot at depth: 0 when the key ends before it, else the
// byte there plus one.
inline unsigned BucketAt(const Slot& slot, std::size_t depth) {
  if (depth >= slot.Length) return 0;
  return static_cast<unsigned>((slot.Word >> (56 - 8 * (depth % 8))) & 0xFF) + 1;
}

template <class Item, class KeyOf>
class Sorter {
 public:
  Sorter(const Item* items, KeyOf& keyOf, std::vector<Slot>& slots) : items_(items), keyOf_(keyOf), slots_(slots) {}

  // Sorts slots [lo, hi), whose keys agree in their first depth bytes. Each
  // level of recursion reads one byte further, so it goes at most as deep as
  // the longest key.
  void SortRange(std::size_t lo, std::size_t hi, std::size_t depth) {
    for (;;) {
      // The slots' words hold the eight key bytes from depth rounded down.
      if (depth % 8 == 0 && depth > 0) Reload(lo, hi, depth);
      if (hi - lo <= kSmallBucket) {
        SortSmall(lo, hi, depth);
        return;
      }
      if (!Deal(lo, hi, depth)) {
        // One bucket holds them all: either every key ends here (equal keys)
        // or they share the next byte too.
        if (BucketAt(slots_[lo], depth) == 0) {
          RestoreOrder(lo, hi);
          return;
        }
        ++depth;
        continue;
      }
      // The buckets are runs of equal bucket numbers now.
      for (std::size_t i = lo; i < hi;) {
        const unsigned bucket = BucketAt(slots_[i], depth);
        std::size_t end = i + 1;
        while (end < hi && BucketAt(slots_[end], depth) == bucket) ++end;
        if (bucket == 0) {
          RestoreOrder(i, end);
        } else if (end - i > 1) {
          SortRange(i, end, depth + 1);
        }
        i = end;
      }
      return;
    }
  }

 private:
  void Reload(std::size_t lo, std::size_t hi, std::size_t depth) {
    for (std::size_t i = lo; i < hi; ++i) {
      Slot& slot = slots_[i];
      // A key that ends here gets the zero word too: a comparison of the
      // bucket's slots must never meet the word of an earlier depth.
      slot.Word = depth < slot.Length ? WordAt(keyOf_(items_[slot.Index]), depth) : 0;
    }
  }

  // Deals [lo, hi) into buckets by the byte at depth, in place (the order
  // within a bucket is lost: equal keys get theirs back by Index). False,
  // and nothing moved, when all fall in one.
  bool Deal(std::size_t lo, std::size_t hi, std::size_t depth) {
    std::size_t ends[257];
    return DealByBucket(slots_.data() + lo, hi - lo, [depth](const Slot& slot) { return BucketAt(slot, depth); }, ends);
  }

  // Equal keys back in their order before the sort.
  void RestoreOrder(std::size_t lo, std::size_t hi) {
    auto first = slots_.begin() + static_cast<std::ptrdiff_t>(lo);
    auto last = slots_.begin() + static_cast<std::ptrdiff_t>(hi);
    auto byIndex = [](const Slot& a, const Slot& b) { return a.Index < b.Index; };
    if (!std::is_sorted(first, last, byIndex)) std::sort(first, last, byIndex);
  }

  // Negative, 0 or positive as a's key sorts before, with or after b's,
  // both keys agreeing before depth.
  int Compare(const Slot& a, const Slot& b, std::size_t depth) const {
    if (a.Word != b.Word) return a.Word < b.Word ? -1 : 1;
    const std::size_t past = depth / 8 * 8 + 8;  // the words held the bytes before this
    if (a.Length <= past || b.Length <= past) return a.Length < b.Length ? -1 : a.Length > b.Length ? 1 : 0;
    std::string_view ka = keyOf_(items_[a.Index]);
    std::string_view kb = keyOf_(items_[b.Index]);
    return CompareNameKeys(ka.substr(past), kb.substr(past));
  }

  bool Later(const Slot& a, const Slot& b, std::size_t depth) const {
    const int c = Compare(a, b, depth);
    return c > 0 || (c == 0 && a.Index > b.Index);
  }

  // Insertion sort, equal keys by Index.
  void SortSmall(std::size_t lo, std::size_t hi, std::size_t depth) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
      Slot slot = slots_[i];
      std::size_t j = i;
      while (j > lo && Later(slots_[j - 1], slot, depth)) {
        slots_[j] = slots_[j - 1];
        --j;
      }
      slots_[j] = slot;
    }
  }

  const Item* items_;
  KeyOf& keyOf_;
  std::vector<Slot>& slots_;
};

}  // namespace name_key_sort_detail

/// Sorts items [0, n) by keyOf(item), a std::string_view, in the order of
/// CompareNameKeys; items with equal keys keep their order. Items are
/// copied, so they should be small (an index, a pointer). Allocates 16 bytes
/// per item while it runs, and one item per item more for an item larger
/// than 8 bytes (std::bad_alloc when that fails, with the items as they were).
template <class Item, class KeyOf>
void SortByNameKey(Item* items, std::size_t n, KeyOf keyOf) {
  using namespace name_key_sort_detail;
  if (n < 2) return;
  std::vector<Slot> slots(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view key = keyOf(items[i]);
    slots[i] = {WordAt(key, 0), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(i)};
  }
  Sorter<Item, KeyOf> sorter(items, keyOf, slots);
  sorter.SortRange(0, n, 0);
  if constexpr (sizeof(Item) <= sizeof(std::uint64_t) && std::is_trivially_copyable_v<Item>) {
    // Each slot's word, done with, holds its item until all are placed.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(&slots[i].Word, &items[slots[i].Index], sizeof(Item));
    for (std::size_t i = 0; i < n; ++i) std::memcpy(&items[i], &slots[i].Word, sizeof(Item));
  } else {
    std::vector<Item> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = items[slots[i].Index];
    std::copy(sorted.begin(), sorted.end(), items);
  }
}

}  // namespace unitdocs
