#include "collections/large_block.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace unitdocs {

namespace {

// The bytes really held for a block of size bytes: the next power of two, so
// that a collection growing by a fixed number of slots reallocates (and may
// copy) only when its size doubles, not at every step.
// Sizes no power of two can hold stay as asked (and fail in malloc).
std::size_t HeldBytes(std::size_t size) {
  constexpr std::size_t kLargestPower = ~(~std::size_t{0} >> 1);
  if (size > kLargestPower) return size;
  return std::bit_ceil(size < 16 ? std::size_t{16} : size);
}

}  // namespace

void* LargeAlloc(std::size_t size) { return std::malloc(HeldBytes(size)); }

void* LargeResize(void* block, std::size_t oldSize, std::size_t newSize) {
  const std::size_t held = HeldBytes(newSize);
  if (held == HeldBytes(oldSize)) return block;
  return std::realloc(block, held);
}

void LargeFree(void* block, std::size_t /*size*/) { std::free(block); }

void LargeMove(const void* source, void* destination, std::size_t count, bool /*forward*/) {
  if (count > 0) std::memmove(destination, source, count);
}

}  // namespace unitdocs
