#pragma once
// The records of the closed topics, in closing order until a format reorders
// them. A run closes a topic for nearly every name it declares, so the
// records are kept in blocks and read by their number: a list of pointers
// to them is made only when a format first puts one in another place.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "collections/long_collection.h"
#include "collections/record_blocks.h"

namespace unitdocs {

class Symbol;

/// Where one closed topic lies in the store.
struct TopicRecord {
  std::int64_t Offset = 0;      // position of its first byte in the store
  unitdocs::Symbol* Symbol = nullptr;  // the symbol given to NewTopic (none for unit and contents topics)
  std::int32_t Topic = 0;
  std::uint32_t Length = 0;     // its bytes in the store (a whole topic; a longer one ends the run)
};

class TopicList {
 public:
  TopicList() = default;
  TopicList(const TopicList&) = delete;
  TopicList& operator=(const TopicList&) = delete;

  /// A new record at the end, as the record numbered Made() - 1; a shortage
  /// of memory throws std::bad_alloc, a list of 2^31 records ends the run with
  /// run-time error 214.
  TopicRecord* New() {
    if (records_.Count() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      LongCollection<TopicRecord*>::Fail(OverflowError, 0);
    // The record is made only when it has its place in the order.
    if (!order_.empty() && order_.size() == order_.capacity()) order_.reserve(order_.size() * 2);
    TopicRecord* record = records_.New();
    if (!order_.empty()) order_.push_back(record);
    return record;
  }

  /// Number of records; valid indices are 0 .. Count - 1.
  std::int32_t Count() const { return static_cast<std::int32_t>(records_.Count()); }
  /// The record at index in the present order; REQUIRES 0 <= index < Count,
  /// else run-time error 213.
  TopicRecord* ItemAt(std::int32_t index) const {
    if (index < 0 || index >= Count()) LongCollection<TopicRecord*>::Fail(IndexError, 0);
    return order_.empty() ? records_.At(static_cast<std::size_t>(index)) : order_[static_cast<std::size_t>(index)];
  }
  /// Puts record at index (a format reordering the list); an index outside
  /// 0 .. Count - 1 is ignored.
  void PutAt(std::int32_t index, TopicRecord* record) {
    if (index < 0 || index >= Count()) return;
    if (order_.empty()) {
      order_.reserve(records_.Count());
      for (std::size_t i = 0; i < records_.Count(); ++i) order_.push_back(records_.At(i));
    }
    order_[static_cast<std::size_t>(index)] = record;
  }
  /// The record numbered number in closing order, wherever it stands now.
  TopicRecord* Made(std::size_t number) const { return records_.At(number); }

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
  RecordBlocks<TopicRecord> records_;  // in closing order
  std::vector<TopicRecord*> order_;    // the present order once a format changed it; else empty
};

}  // namespace unitdocs
