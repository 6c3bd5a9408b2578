#pragma once
// A long collection kept in the order of a key: insertion finds its place by
// binary search, lookups are binary searches, and a collection filled out of
// order can be sorted in place. Each concrete collection supplies CompareKeys
// (and ItemKey when the key is not the item itself).

#include <cstdint>
#include <type_traits>
#include <utility>

#include "collections/long_collection.h"
#include "collections/sort_random.h"
#include "util/run_end.h"

namespace unitdocs {

namespace sort_detail {

template <class Item, class Compare>
void QuickSort(Item* a, std::int32_t l, std::int32_t r, SortRandom& random, Compare& compare) {
  // The second part is sorted by the loop instead of a call, which keeps the
  // pivots drawn in the same order as two calls would.
  while (l < r) {
    std::int32_t p = l + random.Random(static_cast<std::uint16_t>(r - l));
    Item pivot = a[p];
    a[p] = a[l];
    a[l] = pivot;
    std::int32_t i = l;
    std::int32_t j = r;
    std::int32_t mid = static_cast<std::int32_t>((static_cast<std::int64_t>(l) + r) / 2);
    // Keys equal to the pivot go left while i <= mid and right after it, which
    // keeps long runs of equal keys balanced.
    while (i < j) {
      int c = compare(a[i + 1], pivot);
      if (c > 0 || (c == 0 && i > mid)) {
        Item x = a[j];
        if (compare(x, pivot) <= 0) {
          ++i;
          a[j] = a[i];
          a[i] = x;
        }
        --j;
      } else {
        ++i;
      }
    }
    a[l] = a[i];
    a[i] = pivot;
    QuickSort(a, l, i - 1, random, compare);
    l = i + 1;
  }
}

}  // namespace sort_detail

/// Sorts any collection in place by compare(item1, item2) -> negative, 0 or
/// positive. Not stable: the order of equal items depends on the pivots drawn
/// from random.
template <class Item, class Dispose, class Compare>
void SortBy(LongCollection<Item, Dispose>& collection, SortRandom& random, Compare compare) {
  sort_detail::QuickSort(collection.begin(), 0, collection.Count() - 1, random, compare);
}

/// Key is what CompareKeys compares (passed by value: a pointer, an integer or
/// a std::string_view); by default it is the item itself.
template <class Item, class Key = Item, class Dispose = DefaultDispose<Item>>
class SortedLongCollection : public LongCollection<Item, Dispose> {
  using Base = LongCollection<Item, Dispose>;

 public:
  using KeyType = Key;

  SortedLongCollection(std::int32_t capacity, std::int32_t growth) : Base(capacity, growth) {}

  bool AllowDuplicates = false;  // several items may have equal keys

  /// True only while Sort runs; a CompareKeys may break ties by it.
  bool Sorting() const { return sorting_; }

  /// Negative, 0 or positive as key1 sorts before, with or after key2.
  virtual int CompareKeys(Key key1, Key key2) const = 0;

  /// The key of an item: the item itself unless a class says otherwise.
  virtual Key ItemKey(Item item) const {
    if constexpr (std::is_convertible_v<Item, Key>) {
      return item;
    } else {
      RunError(211);  // a class whose key is not the item must supply ItemKey
    }
  }

  /// Binary search. Without duplicates index is the position of the equal key
  /// when found and the insertion point otherwise; with duplicates it is the
  /// first position whose key does not sort before key.
  bool FindKey(Key key, std::int32_t& index) const {
    bool found = false;
    std::int32_t l = 0;
    std::int32_t h = this->Count() - 1;
    const Item* items = this->begin();
    while (l <= h) {
      std::int32_t i = static_cast<std::int32_t>((static_cast<std::int64_t>(l) + h) >> 1);
      int c = CompareKeys(ItemKey(items[i]), key);
      if (c < 0) {
        l = i + 1;
      } else {
        h = i - 1;
        if (c == 0) {
          found = true;
          if (!AllowDuplicates) l = i;
        }
      }
    }
    index = l;
    return found;
  }

  /// Inserts in key order; with duplicates in front of the equal keys. An
  /// item whose key is present already (no duplicates) is not stored and
  /// stays the caller's.
  void Insert(Item item) override {
    std::int32_t i;
    if (!FindKey(ItemKey(item), i) || AllowDuplicates) this->InsertAt(i, item);
  }

  /// Position of item. Without duplicates the position of its key, even when
  /// that slot holds another item with the same key; with duplicates the slot
  /// holding exactly item among the equal keys. -1 when not found.
  std::int32_t IndexOf(Item item) const override {
    std::int32_t i;
    if (!FindKey(ItemKey(item), i)) return -1;
    if (AllowDuplicates) {
      const Item* items = this->begin();
      while (i < this->Count() && !(items[i] == item)) ++i;
    }
    return i < this->Count() ? i : -1;
  }

  /// Sorts by CompareKeys with Sorting() true meanwhile.
  void Sort(SortRandom& random) {
    struct SortingFlag {
      bool& flag;
      explicit SortingFlag(bool& f) : flag(f) { flag = true; }
      ~SortingFlag() { flag = false; }
    } guard(sorting_);
    SortBy(*this, random, [this](Item a, Item b) { return CompareKeys(ItemKey(a), ItemKey(b)); });
  }

 private:
  bool sorting_ = false;
};

}  // namespace unitdocs
