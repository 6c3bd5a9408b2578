/*
 * Moves the bytes to a larger block, after which pointers from earlier Room or View calls no
 * longer hold.
 */
#include "writers/base/append_buffer.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

void AppendBuffer::Grow(std::size_t count) {
  const std::size_t size = Size();
  // A full 16 KB block that needs one more byte becomes 32 KB.
  const std::size_t capacity = std::max<std::size_t>({2 * static_cast<std::size_t>(limit_ - bytes_.get()), size + count, 16 * 1024});
  auto bytes = std::make_unique<char[]>(capacity);
  if (size != 0) std::memcpy(bytes.get(), bytes_.get(), size);
  bytes_ = std::move(bytes);
  end_ = bytes_.get() + size;
  limit_ = bytes_.get() + capacity;
}

}  // namespace unitdocs
