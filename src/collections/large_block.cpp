#include "collections/large_block.h"

#include <cstdlib>
#include <cstring>

namespace unitdocs {

void* LargeAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

// Resizing in place (or by remapping pages) keeps linear growth of large
// arrays from copying the whole array at every step.
void* LargeResize(void* block, std::size_t /*oldSize*/, std::size_t newSize) {
  return std::realloc(block, newSize == 0 ? 1 : newSize);
}

void LargeFree(void* block, std::size_t /*size*/) { std::free(block); }

void LargeMove(const void* source, void* destination, std::size_t count, bool /*forward*/) {
  if (count > 0) std::memmove(destination, source, count);
}

}  // namespace unitdocs
