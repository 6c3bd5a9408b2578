#include "storage/stream.h"

#include <algorithm>

namespace unitdocs {

void Stream::Error(std::int16_t code, std::int16_t info) {
  status_ = code;
  errorInfo_ = info;
}

void Stream::Flush() {}

void Stream::CopyFrom(Stream& source, std::int64_t count) {
  // Larger pieces than a 16-bit program could afford: fewer calls down the
  // filter layers for the same bytes.
  constexpr std::size_t kPiece = 16384;
  std::uint8_t buffer[kPiece];
  while (count > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, kPiece));
    source.Read(buffer, n);
    Write(buffer, n);
    count -= static_cast<std::int64_t>(n);
  }
}

}  // namespace unitdocs
