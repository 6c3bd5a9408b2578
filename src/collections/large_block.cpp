#include "collections/large_block.h"

#include <cstring>

#include "util/errors.h"

namespace unitdocs {

void* LargeAlloc(std::size_t size) {
  void* block = nullptr;
  return TryAllocate(block, size) ? block : nullptr;
}

void LargeFree(void* block, std::size_t size) { ReleaseBlock(block, size); }

void LargeMove(const void* source, void* destination, std::size_t count, bool /*forward*/) {
  if (count > 0) std::memmove(destination, source, count);
}

}  // namespace unitdocs
