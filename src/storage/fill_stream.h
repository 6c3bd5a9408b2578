#pragma once
// A stream that reads as endless copies of one byte and swallows writes.

#include <cstdint>

#include "storage/stream.h"

namespace unitdocs {

class FillStream : public Stream {
 public:
  explicit FillStream(std::uint8_t fill) : fill_(fill) {}

  std::int64_t GetPos() override { return position_; }
  std::int64_t GetSize() override { return position_; }
  /// Fills buffer with count copies of the fill byte; Position += count.
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override { position_ = position; }
  /// Not supported: ends the run with run-time error 211.
  void Truncate() override;
  /// Discards the data; Position += count.
  void Write(const void* buffer, std::size_t count) override;

 private:
  std::int64_t position_ = 0;
  std::uint8_t fill_;
};

}  // namespace unitdocs
