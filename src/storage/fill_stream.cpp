/*
 * Keeps no data, only a position: reads supply the fill byte, writes are dropped, and both advance
 * by count.
 */
#include "storage/fill_stream.h"

#include <cstring>

#include "util/run_end.h"

namespace unitdocs {

void FillStream::Read(void* buffer, std::size_t count) {
  std::memset(buffer, fill_, count);
  position_ += static_cast<std::int64_t>(count);
}

void FillStream::Truncate() { RunError(211); }

void FillStream::Write(const void*, std::size_t count) {
  position_ += static_cast<std::int64_t>(count);
}

}  // namespace unitdocs
