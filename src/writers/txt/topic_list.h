#pragma once
// The records of the closed topics, in closing order until a format reorders
// them. A run closes a topic for nearly every name it declares, so the
// records are kept in blocks and read by their number: a list of pointers
// to them is made only when a format first puts one in another place.
//
// Nor does a record keep where its bytes lie in the store: a topic's bytes
// follow the previous topic's as a rule, so its offset is that of the first
// record of its group of 16, or of a later record of the group that did not
// follow its predecessor, plus the lengths of the records in between. The
// groups are short, since a format that sorts its topics asks for the offsets
// in an order of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "collections/long_collection.h"

namespace unitdocs {

class Symbol;

/// One closed topic in the store (its offset: TopicList::OffsetOf).
struct TopicRecord {
  unitdocs::Symbol* Symbol = nullptr;  // the symbol given to NewTopic (none for unit and contents topics)
  std::int32_t Topic = 0;
  std::uint32_t Length = 0;     // its bytes in the store (a whole topic; a longer one ends the run)
};

class TopicList {
 public:
  TopicList() = default;
  TopicList(const TopicList&) = delete;
  TopicList& operator=(const TopicList&) = delete;

  /// A new record at the end, numbered Count() - 1 after, for a topic whose
  /// bytes start at offset in the store. REQUIRES: the previous record's
  /// Length is set, and no Length changes once the next record is made. A
  /// shortage of memory throws std::bad_alloc; 2^31 records end the run with
  /// run-time error 214.
  TopicRecord* New(std::int64_t offset) {
    const std::size_t number = count_;
    if (number >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      LongCollection<TopicRecord*>::Fail(OverflowError, 0);
    const bool startsGroup = number % kGroup == 0;
    const bool follows = number > 0 && offset == lastOffset_ + Made(number - 1)->Length;
    // Everything that can fail comes before the record is counted.
    if (startsGroup && groupOffsets_.size() == groupOffsets_.capacity())
      groupOffsets_.reserve(groupOffsets_.size() * 2 + 16);
    if (!startsGroup && !follows && breaks_.size() == breaks_.capacity()) breaks_.reserve(breaks_.size() * 2 + 4);
    if (!order_.empty() && order_.size() == order_.capacity()) order_.reserve(order_.size() * 2);
    if (number % kPerBlock == 0) {
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() * 2 + 8);
      blocks_.push_back(std::make_unique<TopicRecord[]>(kPerBlock));
    }
    if (startsGroup)
      groupOffsets_.push_back(offset);
    else if (!follows)
      breaks_.emplace_back(number, offset);
    TopicRecord* record = &blocks_.back()[number % kPerBlock];
    if (!order_.empty()) order_.push_back(record);
    lastOffset_ = offset;
    ++count_;
    return record;
  }

  /// Number of records; valid indices are 0 .. Count - 1.
  std::int32_t Count() const { return static_cast<std::int32_t>(count_); }
  /// The record at index in the present order; REQUIRES 0 <= index < Count,
  /// else run-time error 213.
  TopicRecord* ItemAt(std::int32_t index) const {
    if (index < 0 || index >= Count()) LongCollection<TopicRecord*>::Fail(IndexError, 0);
    return order_.empty() ? Made(static_cast<std::size_t>(index)) : order_[static_cast<std::size_t>(index)];
  }
  /// Puts record at index (a format reordering the list); an index outside
  /// 0 .. Count - 1 is ignored.
  void PutAt(std::int32_t index, TopicRecord* record) {
    if (index < 0 || index >= Count()) return;
    if (order_.empty()) {
      order_.reserve(count_);
      for (std::size_t i = 0; i < count_; ++i) order_.push_back(Made(i));
    }
    order_[static_cast<std::size_t>(index)] = record;
  }
  /// True once a format has put a record in another place.
  bool Reordered() const { return !order_.empty(); }
  /// The record numbered number in closing order, wherever it stands now;
  /// REQUIRES number < Count().
  TopicRecord* Made(std::size_t number) const { return &blocks_[number / kPerBlock][number % kPerBlock]; }
  /// The number in closing order of a record of this list.
  std::size_t NumberOf(const TopicRecord* record) const {
    std::less<const TopicRecord*> before;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const TopicRecord* first = blocks_[b].get();
      if (!before(record, first) && before(record, first + kPerBlock))
        return b * kPerBlock + static_cast<std::size_t>(record - first);
    }
    return count_;
  }
  /// Where the bytes of the record numbered number start in the store;
  /// REQUIRES number < Count().
  std::int64_t OffsetOf(std::size_t number) const {
    std::size_t from = number / kGroup * kGroup;
    std::int64_t offset = groupOffsets_[number / kGroup];
    // The last record at or before number that did not follow its predecessor.
    auto after = std::upper_bound(breaks_.begin(), breaks_.end(), number,
                                  [](std::size_t n, const std::pair<std::size_t, std::int64_t>& b) { return n < b.first; });
    if (after != breaks_.begin() && std::prev(after)->first >= from) {
      from = std::prev(after)->first;
      offset = std::prev(after)->second;
    }
    for (std::size_t k = from; k < number; ++k) offset += Made(k)->Length;
    return offset;
  }

  /// OffsetOf(number) for number > 0, given previous, the offset of the
  /// record before it: a walk through the records in closing order adds no
  /// more than one length per record.
  std::int64_t OffsetAfter(std::size_t number, std::int64_t previous) const {
    if (number % kGroup == 0 || !breaks_.empty()) return OffsetOf(number);
    return previous + Made(number - 1)->Length;
  }

  /// The records in the present order, for range-for loops.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TopicRecord*;
    using difference_type = std::ptrdiff_t;
    using pointer = TopicRecord* const*;
    using reference = TopicRecord*;
    Iterator(const TopicList& list, std::int32_t index) : list_(&list), index_(index) {}
    TopicRecord* operator*() const { return list_->ItemAt(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const TopicList* list_;
    std::int32_t index_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, Count()); }

 private:
  static constexpr std::size_t kPerBlock = 4096;
  static constexpr std::size_t kGroup = 16;

  std::vector<std::unique_ptr<TopicRecord[]>> blocks_;  // in closing order, kPerBlock each
  std::size_t count_ = 0;
  std::vector<TopicRecord*> order_;    // the present order once a format changed it; else empty
  std::vector<std::int64_t> groupOffsets_;  // of records 0, kGroup, 2 kGroup, ...
  // Records that do not start a group nor follow their predecessor, by
  // number, with their offsets.
  std::vector<std::pair<std::size_t, std::int64_t>> breaks_;
  std::int64_t lastOffset_ = 0;  // of the last record made
};

}  // namespace unitdocs
