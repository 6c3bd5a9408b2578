#pragma once
// Streams joined into one: positions from the first part's size on lie in
// the second part, and so on for each part appended.

#include <cstdint>
#include <memory>
#include <vector>

#include "storage/stream_filter.h"

namespace unitdocs {

/// Only the last part grows: writing at or beyond the start of the last part
/// goes to it. A chain of many parts keeps them side by side, so reaching
/// any position costs a search of their starts, not a walk through a chain
/// per part.
class ChainStream : public StreamFilter {
 public:
  /// Owns both parts; positioned at the start of the second part.
  ChainStream(std::unique_ptr<Stream> first, std::unique_ptr<Stream> second);
  /// Destroys the parts from the last to the first; each flushes itself.
  ~ChainStream() override;

  /// Continues the chain with part, from part's position now: what a chain
  /// of this one (at position 0) and part would be, positioned at the start
  /// of part. REQUIRES: part is not null.
  void Append(std::unique_ptr<Stream> part);

  void Flush() override;
  std::int64_t GetPos() override { return pos_; }
  std::int64_t GetSize() override;
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  /// StreamTruncateError before the last part.
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;
  /// Passed on to the part or parts that hold the bytes.
  void Prefetch(std::int64_t position, std::size_t count) override;
  /// The view of the part that holds all count bytes; null for bytes that
  /// span two parts.
  const std::uint8_t* View(std::int64_t position, std::size_t count) override;
  bool CheckStatus() override;

  /// The parts, the first (the base) included, oldest first.
  std::size_t PartCount() const { return later_.size() + 1; }
  Stream* Part(std::size_t index) const { return index == 0 ? Base() : later_[index - 1].get(); }
  /// The chain position where part index starts (the first at 0).
  std::int64_t PartStart(std::size_t index) const { return starts_[index]; }

 private:
  static constexpr std::size_t kNoPart = ~std::size_t{0};

  /// The part that holds position: the last one starting at or before it.
  std::size_t PartAt(std::int64_t position) const;
  /// If part index (not the first) has failed, Error(StreamSecondBaseError,
  /// its status).
  void CheckPart(std::size_t index);
  /// Puts part index, which holds pos_, at pos_ unless it is there already.
  void Enter(std::size_t index);
  /// Seeks part index to the chain's position.
  void SeekPart(std::size_t index, std::int64_t position);
  /// The part the chain stands in when it holds all count bytes from pos_ on
  /// and neither the chain nor a part has an error: there the general path
  /// would find nothing to check, enter or split. Null otherwise.
  Stream* StandingPartFor(std::size_t count) const;
  /// Moves count bytes from pos_ on, part by part: move(later, done, n)
  /// reads or writes n bytes, done bytes into the transfer, of a later part
  /// (null for the first). Returns the bytes left unmoved when a part failed.
  template <class Move>
  std::size_t MoveByParts(std::size_t count, Move&& move);

  std::vector<std::unique_ptr<Stream>> later_;  // the parts after the first; never null
  std::vector<std::int64_t> starts_;            // the chain position where each part starts (the first at 0)
  std::vector<std::int64_t> offsets_;           // each later part's own position at its start
  std::int64_t pos_ = 0;
  std::size_t at_ = kNoPart;      // the part known to stand at pos_
  std::size_t failed_ = kNoPart;  // a later part whose error the chain took over
};

}  // namespace unitdocs
