#pragma once
// Memory for many small arrays that are given back together, such as the
// slots and hash tables of a symbol table's scopes. Each array takes a size
// of its class (16 and 32 bytes, then powers of two and the sizes halfway
// between them in steps of a half: 48, 64, 96, 128, ...) from large chunks of
// the arena's own: the arrays lie apart
// from the records that outlive them, so that once they are all given back
// the chunks go back whole, instead of leaving holes among those records
// that the system cannot take back. Arrays larger than kLargestPooled come
// from the heap as LargeAlloc gives them.

#include <bit>
#include <cstddef>
#include <vector>

namespace unitdocs {

class SlotArena {
 public:
  static constexpr std::size_t kLargestPooled = 4096;

  SlotArena() = default;
  ~SlotArena();
  SlotArena(const SlotArena&) = delete;
  SlotArena& operator=(const SlotArena&) = delete;

  /// The bytes a block of size bytes holds: its class's, or for a larger one
  /// the power of two that LargeAlloc holds.
  static std::size_t HeldBytes(std::size_t size) {
    return Pooled(size) ? ClassBytes(ClassOf(size)) : std::bit_ceil(size);
  }
  /// A block of size bytes (size > 0), or null when memory is short.
  void* Allocate(std::size_t size);
  /// block (null: none yet) resized from oldSize to newSize bytes, its first
  /// bytes kept; a resize that the block holds already returns block. Null
  /// when memory is short, and then block stays as it was. REQUIRES: oldSize
  /// is the size block was allocated or last resized to, newSize > 0.
  void* Resize(void* block, std::size_t oldSize, std::size_t newSize);
  /// Gives back a block of size bytes; null is ignored.
  void Free(void* block, std::size_t size);

  /// Bytes of the pooled blocks given out and not given back.
  std::size_t BytesInUse() const { return inUse_; }
  /// Bytes held in chunks.
  std::size_t BytesHeld() const { return chunks_.size() * kChunkBytes; }
  /// Gives every chunk back when no pooled block is in use.
  void ReleaseIfUnused();

 private:
  static constexpr std::size_t kChunkBytes = 256 * 1024;
  static constexpr std::size_t kSmallest = 16;
  static constexpr int kClasses = 16;  // 16, 32, 48, 64, 96, ... 3,072, kLargestPooled bytes

  static bool Pooled(std::size_t size) { return size <= kLargestPooled; }
  /// The class of a pooled size, and the bytes a block of it holds.
  static int ClassOf(std::size_t size) {
    const std::size_t power = std::bit_ceil(size < kSmallest ? kSmallest : size);
    const int bits = std::countr_zero(power);
    if (power <= 32) return bits - 4;
    // From 64 on, 2^b is class 2 (b - 6) + 3 and three quarters of it the one before.
    const int full = 2 * (bits - 6) + 3;
    return size <= power / 4 * 3 ? full - 1 : full;
  }
  static std::size_t ClassBytes(int c) {
    if (c < 2) return kSmallest << c;
    return c % 2 == 0 ? std::size_t{3} << (c / 2 + 3) : std::size_t{64} << ((c - 3) / 2);
  }
  /// Puts the rest of the current chunk in the free lists.
  void Scatter();
  /// A block of class c, or null when memory is short; and giving one back.
  void* Take(int c);
  void GiveBack(void* block, int c);
  /// Starts a new chunk; false when memory is short.
  bool NewChunk();

  struct FreeBlock {
    FreeBlock* Next;
  };
  FreeBlock* free_[kClasses] = {};
  std::vector<void*> chunks_;
  char* next_ = nullptr;  // the first byte of the current chunk not given out
  std::size_t left_ = 0;  // bytes from next_ to the chunk's end
  std::size_t inUse_ = 0;
};

}  // namespace unitdocs
