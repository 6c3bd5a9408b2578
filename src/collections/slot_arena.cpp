/*
 * Serves pooled sizes from a free list per class, then from the uncut end of the current chunk,
 * and passes larger sizes to the LargeAlloc family. Pooled blocks carry no header, so the size
 * given to Resize or Free alone decides where a block goes back.
 */
#include "collections/slot_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "collections/large_block.h"

namespace unitdocs {

// Pooled blocks still given out go with their chunks; larger ones are not tracked here and need
// their own Free.
SlotArena::~SlotArena() {
  for (void* chunk : chunks_) std::free(chunk);
}

// For example, 240 bytes left become a block of 192 and one of 48.
void SlotArena::Scatter() {
  // What is left of a chunk is a multiple of the smallest class: it is cut
  // into the largest classes that fit.
  int c = kClasses - 1;
  while (left_ >= kSmallest) {
    while (ClassBytes(c) > left_) --c;
    const std::size_t piece = ClassBytes(c);
    auto* block = reinterpret_cast<FreeBlock*>(next_);
    block->Next = free_[c];
    free_[c] = block;
    next_ += piece;
    left_ -= piece;
  }
}

bool SlotArena::NewChunk() {
  if (chunks_.size() == chunks_.capacity()) {
    try {
      // Room for the pointer is made first, so that push_back cannot throw once the chunk is
      // allocated.
      chunks_.reserve(chunks_.size() * 2 + 8);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  void* chunk = std::malloc(kChunkBytes);
  if (chunk == nullptr) return false;
  // Only now is the old chunk cut up: after a failed malloc its rest can still serve smaller
  // blocks.
  Scatter();
  chunks_.push_back(chunk);
  next_ = static_cast<char*>(chunk);
  left_ = kChunkBytes;
  return true;
}

inline void* SlotArena::Take(int c) {
  const std::size_t bytes = ClassBytes(c);
  void* block;
  if (FreeBlock* first = free_[c]) {
    free_[c] = first->Next;
    block = first;
  } else {
    if (left_ < bytes && !NewChunk()) return nullptr;
    block = next_;
    next_ += bytes;
    left_ -= bytes;
  }
  inUse_ += bytes;
  return block;
}

// The list link overwrites the block's first bytes, so its contents must be copied out before.
inline void SlotArena::GiveBack(void* block, int c) {
  auto* freed = static_cast<FreeBlock*>(block);
  freed->Next = free_[c];
  free_[c] = freed;
  inUse_ -= ClassBytes(c);
}

void* SlotArena::Allocate(std::size_t size) { return Pooled(size) ? Take(ClassOf(size)) : LargeAlloc(size); }

void* SlotArena::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
  if (block == nullptr) return Allocate(newSize);
  const bool oldPooled = Pooled(oldSize);
  const bool newPooled = Pooled(newSize);
  if (!oldPooled && !newPooled) return LargeResize(block, oldSize, newSize);
  const int oldClass = oldPooled ? ClassOf(oldSize) : -1;
  const int newClass = newPooled ? ClassOf(newSize) : -1;
  // 40 and 48 bytes share the 48-byte class, so nothing moves and inUse_ stays right.
  if (oldPooled && oldClass == newClass) return block;
  void* fresh = newPooled ? Take(newClass) : LargeAlloc(newSize);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, block, std::min(oldSize, newSize));
  if (oldPooled)
    GiveBack(block, oldClass);
  else
    LargeFree(block, oldSize);
  return fresh;
}

void SlotArena::Free(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (Pooled(size))
    GiveBack(block, ClassOf(size));
  else
    LargeFree(block, size);
}

void SlotArena::ReleaseIfUnused() {
  if (inUse_ != 0) return;
  for (void* chunk : chunks_) std::free(chunk);
  std::vector<void*>().swap(chunks_);
  // The free lists point into the chunks just freed and must be emptied with them.
  std::fill(std::begin(free_), std::end(free_), nullptr);
  next_ = nullptr;
  left_ = 0;
}

}  // namespace unitdocs
