#pragma once
// A range of a stream shown as a stream of its own.

#include <cstdint>
#include <memory>

#include "storage/stream_filter.h"

namespace unitdocs {

/// Positions low to high, counted from the base's position when the window
/// was made, are allowed; reads, writes and seeks outside them fail
/// (StreamReadError, or StreamWriteError for writes) and a refused read
/// yields zeros.
class WindowStream : public StreamFilter {
 public:
  /// Owns base; positioned at low.
  WindowStream(std::unique_ptr<Stream> base, std::int64_t low, std::int64_t high);
  /// Borrows base (a stored topic read back from the store).
  /// REQUIRES: base outlives the window.
  WindowStream(Stream& base, std::int64_t low, std::int64_t high);

  /// The base's size seen from the window, at most High.
  std::int64_t GetSize() override;
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  void Write(const void* buffer, std::size_t count) override;

  std::int64_t Low() const { return low_; }
  std::int64_t High() const { return high_; }

 private:
  std::int64_t low_;
  std::int64_t high_;
};

}  // namespace unitdocs
