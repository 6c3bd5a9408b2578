#pragma once
// Small records that live as long as their owner, made in blocks of many:
// a record costs its own size rather than a heap block of its own with the
// allocator's header and rounding, and the records never move, so pointers
// to them stay valid. They are all released together with the owner, and
// are not destroyed then: a record that needs its destructor run has it run
// by whoever uses it, before the blocks go.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace unitdocs {

template <class Record, std::size_t kPerBlock = 4096>
class RecordBlocks {
 public:
  RecordBlocks() = default;
  RecordBlocks(const RecordBlocks&) = delete;
  RecordBlocks& operator=(const RecordBlocks&) = delete;

  /// A new record built from args; a shortage of memory throws std::bad_alloc.
  template <class... Args>
  Record* New(Args&&... args) {
    if (left_ == 0) {
      // The first block is small: many owners hold only a few records.
      const std::size_t size = blocks_.empty() ? kFirstBlock : kPerBlock;
      std::unique_ptr<Slot[]> block(new Slot[size]);
      blocks_.push_back(std::move(block));  // the block goes if this cannot grow
      next_ = blocks_.back().get();
      left_ = size;
    }
    --left_;
    ++count_;
    return ::new (static_cast<void*>(next_++)) Record(std::forward<Args>(args)...);
  }

  /// Number of records made.
  std::size_t Count() const { return count_; }
  /// The record made index-th (from 0); REQUIRES index < Count().
  Record* At(std::size_t index) const {
    if (index < kFirstBlock) return Get(blocks_[0][index]);
    index -= kFirstBlock;
    return Get(blocks_[1 + index / kPerBlock][index % kPerBlock]);
  }

 private:
  static constexpr std::size_t kFirstBlock = kPerBlock < 64 ? kPerBlock : 64;

  struct Slot {
    alignas(Record) unsigned char bytes[sizeof(Record)];
  };
  static Record* Get(Slot& slot) { return std::launder(reinterpret_cast<Record*>(slot.bytes)); }
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  Slot* next_ = nullptr;  // the next free slot of the last block
  std::size_t left_ = 0;  // free slots from next_ on
  std::size_t count_ = 0;
};

}  // namespace unitdocs
