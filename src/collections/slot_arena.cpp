#include "collections/slot_arena.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "collections/large_block.h"

namespace unitdocs {

SlotArena::~SlotArena() {
  for (void* chunk : chunks_) std::free(chunk);
}

int SlotArena::ClassOf(std::size_t size) {
  const std::size_t held = std::bit_ceil(std::max(size, kSmallest));
  return std::countr_zero(held) - std::countr_zero(kSmallest);
}

void SlotArena::Scatter() {
  // What is left of a chunk is a multiple of the smallest class: it is cut
  // into the largest classes that fit.
  while (left_ >= kSmallest) {
    const std::size_t piece = std::bit_floor(std::min(left_, kLargestPooled));
    auto* block = reinterpret_cast<FreeBlock*>(next_);
    const int c = ClassOf(piece);
    block->Next = free_[c];
    free_[c] = block;
    next_ += piece;
    left_ -= piece;
  }
}

void* SlotArena::Allocate(std::size_t size) {
  if (!Pooled(size)) return LargeAlloc(size);
  const int c = ClassOf(size);
  const std::size_t bytes = ClassBytes(c);
  void* block = nullptr;
  if (FreeBlock* first = free_[c]) {
    free_[c] = first->Next;
    block = first;
  } else {
    if (left_ < bytes) {
      if (chunks_.size() == chunks_.capacity()) {
        try {
          chunks_.reserve(chunks_.size() * 2 + 8);
        } catch (const std::bad_alloc&) {
          return nullptr;
        }
      }
      void* chunk = std::malloc(kChunkBytes);
      if (chunk == nullptr) return nullptr;
      Scatter();
      chunks_.push_back(chunk);
      next_ = static_cast<char*>(chunk);
      left_ = kChunkBytes;
    }
    block = next_;
    next_ += bytes;
    left_ -= bytes;
  }
  inUse_ += bytes;
  return block;
}

void* SlotArena::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
  if (block == nullptr) return Allocate(newSize);
  if (!Pooled(oldSize) && !Pooled(newSize)) return LargeResize(block, oldSize, newSize);
  if (Pooled(oldSize) && Pooled(newSize) && ClassOf(oldSize) == ClassOf(newSize)) return block;
  void* fresh = Allocate(newSize);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, block, std::min(oldSize, newSize));
  Free(block, oldSize);
  return fresh;
}

void SlotArena::Free(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (!Pooled(size)) {
    LargeFree(block, size);
    return;
  }
  const int c = ClassOf(size);
  auto* freed = static_cast<FreeBlock*>(block);
  freed->Next = free_[c];
  free_[c] = freed;
  inUse_ -= ClassBytes(c);
}

void SlotArena::ReleaseIfUnused() {
  if (inUse_ != 0) return;
  for (void* chunk : chunks_) std::free(chunk);
  std::vector<void*>().swap(chunks_);
  std::fill(std::begin(free_), std::end(free_), nullptr);
  next_ = nullptr;
  left_ = 0;
}

}  // namespace unitdocs
