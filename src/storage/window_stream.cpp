/*
 * Limits the positions a filtered stream accepts: bounds are checked before a call is passed to
 * StreamFilter, and a request that crosses high_ is refused whole, leaving the position where it
 * was.
 */
#include "storage/window_stream.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

WindowStream::WindowStream(std::unique_ptr<Stream> base, std::int64_t low, std::int64_t high)
    : StreamFilter(std::move(base)), low_(low), high_(high) {
  // The filter starts at 0, so a low of 0 needs no move.
  if (low != 0) Seek(low);
}

WindowStream::WindowStream(Stream& base, std::int64_t low, std::int64_t high)
    : StreamFilter(base), low_(low), high_(high) {
  if (low != 0) Seek(low);
}

std::int64_t WindowStream::GetSize() {
  std::int64_t size = StreamFilter::GetSize();
  return Status() == StreamOk ? std::min(size, high_) : size;
}

void WindowStream::Read(void* buffer, std::size_t count) {
  if (Status() == StreamOk && GetPos() + static_cast<std::int64_t>(count) > high_) {
    Error(StreamReadError, 0);
  }
  // Catches both an earlier error and the one just set.
  if (Status() != StreamOk) {
    std::memset(buffer, 0, count);
    return;
  }
  StreamFilter::Read(buffer, count);
}

void WindowStream::Seek(std::int64_t position) {
  if (Status() != StreamOk) return;
  // high_ itself is a valid position: it is the end, just past the last readable byte.
  if (position < low_ || position > high_) {
    Error(StreamReadError, 0);
    return;
  }
  StreamFilter::Seek(position);
}

void WindowStream::Write(const void* buffer, std::size_t count) {
  if (Status() != StreamOk) return;
  if (GetPos() + static_cast<std::int64_t>(count) > high_) {
    Error(StreamWriteError, 0);
    return;
  }
  StreamFilter::Write(buffer, count);
}

}  // namespace unitdocs
