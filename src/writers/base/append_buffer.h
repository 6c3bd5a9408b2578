#pragma once
// Bytes composed in place before they go on in one piece, such as a page
// or the markup between two topics: the buffer is kept from one use to the
// next, so that it grows to its largest once, and an append that fits costs
// no call.

#include <cassert>
#include <cstddef>
#include <memory>
#include <string_view>

#include "writers/base/small_copy.h"

namespace unitdocs {

class AppendBuffer {
 public:
  /// Room for count more bytes at the end; Took(count) then counts them in.
  char* Room(std::size_t count) {
    if (count > static_cast<std::size_t>(limit_ - end_)) Grow(count);
    return end_;
  }
  void Took(std::size_t count) { end_ += count; }
  void Append(std::string_view s) {
    CopySmall(Room(s.size()), s.data(), s.size());
    end_ += s.size();
  }
  /// Append within the room that Room made before, without a test of its own.
  void AppendReserved(std::string_view s) {
    assert(s.size() <= static_cast<std::size_t>(limit_ - end_));
    CopySmall(end_, s.data(), s.size());
    end_ += s.size();
  }
  std::size_t Size() const { return static_cast<std::size_t>(end_ - bytes_.get()); }
  std::string_view View() const { return std::string_view(bytes_.get(), Size()); }
  void Clear() { end_ = bytes_.get(); }

 private:
  /// Makes room for count more bytes, keeping the bytes so far.
  void Grow(std::size_t count);

  std::unique_ptr<char[]> bytes_;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace unitdocs
