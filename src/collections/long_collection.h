#pragma once
// An ordered list of items (pointers, or small integers) with 32-bit counts
// and indices. It grows by a fixed number of slots and is the one place where
// exhausted table memory is detected: an insertion that cannot enlarge the
// array ends the run with run-time error 214, a bad index with 213.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "collections/large_block.h"
#include "util/run_end.h"

namespace unitdocs {

constexpr std::int32_t IndexError = -1;
constexpr std::int32_t OverflowError = -2;

/// Disposal that destroys and frees each item (the collection owns them).
struct DeleteItems {
  template <class T>
  void operator()(T* item) const { delete item; }
};

/// Disposal that forgets each item (the collection borrows them).
struct KeepItems {
  template <class T>
  void operator()(T) const {}
};

/// Pointer items are owned by default; integer items need no disposal.
template <class Item>
using DefaultDispose = std::conditional_t<std::is_pointer_v<Item>, DeleteItems, KeepItems>;

/// Item is the slot type: a pointer (may be null) or an integer. Dispose says
/// what DisposeItem does with an item; a class whose items are borrowed uses
/// KeepItems, or calls Clear before it is destroyed.
template <class Item, class Dispose = DefaultDispose<Item>>
class LongCollection {
  static_assert(std::is_trivially_copyable_v<Item>, "slots are moved as bytes");

 public:
  using ItemType = Item;

  /// An empty collection with room for capacity items (none when memory is
  /// short) that grows by growth slots; growth 0 never grows.
  LongCollection(std::int32_t capacity, std::int32_t growth) : Growth(growth) { SetCapacity(capacity); }
  /// Disposes every item, then releases the array.
  virtual ~LongCollection() {
    DisposeAll();
    SetCapacity(0);
  }
  LongCollection(const LongCollection&) = delete;
  LongCollection& operator=(const LongCollection&) = delete;

  /// Number of items; valid indices are 0 .. Count - 1.
  std::int32_t Count() const { return count_; }
  /// Number of slots in the item array.
  std::int32_t Capacity() const { return capacity_; }
  std::int32_t Growth;  // slots added when an insertion finds the array full

  /// Ends the run: run-time error 213 for IndexError, 214 for OverflowError.
  [[noreturn]] static void Fail(std::int32_t code, std::uint16_t /*info*/) { RunError(212 - code); }

  /// Disposes one item; null is skipped.
  void DisposeItem(Item item) {
    if (item) Dispose{}(item);
  }

  /// Index of the first slot holding exactly item, or -1.
  virtual std::int32_t IndexOf(Item item) const {
    for (std::int32_t i = 0, n = count_; i < n; ++i)
      if (items_[i] == item) return i;
    return -1;
  }

  /// Appends item.
  virtual void Insert(Item item) { InsertAt(count_, item); }

  /// Resizes the array to n slots (at least Count). When memory is short
  /// nothing changes; the insertion that wanted the room then fails.
  void SetCapacity(std::int32_t n) {
    if (n < count_) n = count_;
    if (n == capacity_) return;
    const std::size_t oldSize = static_cast<std::size_t>(capacity_) * sizeof(Item);
    Item* fresh = nullptr;
    if (n == 0) {
      FreeSlots(items_, oldSize);
    } else {
      if (static_cast<std::size_t>(n) > std::numeric_limits<std::size_t>::max() / sizeof(Item)) return;
      const std::size_t newSize = static_cast<std::size_t>(n) * sizeof(Item);
      void* block = ResizeSlots(items_, oldSize, newSize);
      if (block == nullptr) return;
      fresh = static_cast<Item*>(block);
    }
    items_ = fresh;
    capacity_ = n;
  }

  /// The item at index; REQUIRES 0 <= index < Count, else run-time error 213.
  Item ItemAt(std::int32_t index) const {
    if (index < 0 || index >= count_) Fail(IndexError, static_cast<std::uint16_t>(index));
    return items_[index];
  }

  /// Inserts item in front of slot index (index Count appends); an index
  /// outside 0 .. Count ends the run with 213, a full array that cannot grow
  /// with 214.
  void InsertAt(std::int32_t index, Item item) {
    if (index < 0 || index > count_) Fail(IndexError, static_cast<std::uint16_t>(index));
    if (count_ >= capacity_) {
      std::int64_t wanted = static_cast<std::int64_t>(capacity_) + Growth;
      if (Growth > 0 && wanted <= std::numeric_limits<std::int32_t>::max())
        SetCapacity(static_cast<std::int32_t>(wanted));
      if (count_ >= capacity_) Fail(OverflowError, static_cast<std::uint16_t>(wanted));
    }
    if (index < count_)
      LargeMove(items_ + index, items_ + index + 1,
                static_cast<std::size_t>(count_ - index) * sizeof(Item), false);
    items_[index] = item;
    ++count_;
  }

  /// Appends n slots, returned for the caller to fill before anything reads
  /// them; an array that cannot grow to hold them ends the run with 214.
  Item* AppendSlots(std::int32_t n) {
    const std::int64_t wanted = static_cast<std::int64_t>(count_) + n;
    if (n < 0 || wanted > std::numeric_limits<std::int32_t>::max()) Fail(OverflowError, 0);
    if (wanted > capacity_) SetCapacity(static_cast<std::int32_t>(wanted));
    if (wanted > capacity_) Fail(OverflowError, static_cast<std::uint16_t>(wanted));
    Item* at = items_ + count_;
    count_ = static_cast<std::int32_t>(wanted);
    return at;
  }

  /// Replaces the item at index without disposing the old one; an index
  /// outside 0 .. Count - 1 is ignored.
  void PutAt(std::int32_t index, Item item) {
    if (index >= 0 && index < count_) items_[index] = item;
  }

  /// Forgets every item without disposing it; the array stays.
  void Clear() { count_ = 0; }

  /// Disposes every item in index order (null ones skipped), then Count := 0.
  void DisposeAll() {
    for (std::int32_t i = 0, n = count_; i < n; ++i) DisposeItem(items_[i]);
    count_ = 0;
  }

  /// Calls action(item) for every index in turn; Count is read once first.
  template <class Action>
  void ForEachItem(Action&& action) const {
    for (std::int32_t i = 0, n = count_; i < n; ++i) action(items_[i]);
  }

  /// The slots, for range-for loops and sorting in place.
  Item* begin() { return items_; }
  Item* end() { return items_ + count_; }
  const Item* begin() const { return items_; }
  const Item* end() const { return items_ + count_; }

 protected:
  /// Where the slot array lives: block (null: none yet) resized from oldSize
  /// to newSize bytes, or null when memory is short; by default as
  /// LargeResize and LargeAlloc give it. A class that keeps its slots
  /// elsewhere empties the array (SetCapacity(0)) in its own destructor,
  /// since the one here gives it back as LargeFree does.
  virtual void* ResizeSlots(void* block, std::size_t oldSize, std::size_t newSize) {
    return block ? LargeResize(block, oldSize, newSize) : LargeAlloc(newSize);
  }
  /// Gives back the slot array, of size bytes.
  virtual void FreeSlots(void* block, std::size_t size) { LargeFree(block, size); }

 private:
  Item* items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};

}  // namespace unitdocs
