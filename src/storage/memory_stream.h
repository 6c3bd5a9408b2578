#pragma once
// Temporary storage in conventional memory: a buffer of fixed capacity.

#include <array>
#include <cstdint>
#include <memory>

#include "storage/stream.h"

namespace unitdocs {

/// The conventional memory that memory streams may take at once. The host's
/// heap cannot say how large its biggest free block is; a budget stands in
/// for it so that memory can run out where a run (or a test) wants it to.
class MemoryBudget {
 public:
  /// A budget of bytes; a negative value means no limit.
  explicit MemoryBudget(std::int64_t bytes = -1) : free_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  /// Takes size bytes; false when fewer are free.
  bool Take(std::int64_t size);
  void Give(std::int64_t size);
  /// Bytes still free; negative when unlimited.
  std::int64_t Free() const { return free_; }

  /// A buffer of size bytes kept from a stream that ended, or null.
  std::unique_ptr<std::uint8_t[]> TakeSpare(std::uint16_t size);
  /// Keeps a buffer of size bytes for the next stream of that capacity, while
  /// there is room among the few spares; else frees it.
  void KeepSpare(std::unique_ptr<std::uint8_t[]> buffer, std::uint16_t size);

 private:
  // A run makes and drops a topic buffer per topic, all of one capacity;
  // reusing them spares an allocation and a free (and the heap's
  // consolidation of a freed page) each time. Spares are not charged.
  struct Spare {
    std::unique_ptr<std::uint8_t[]> Buffer;
    std::uint16_t Size = 0;
  };

  std::int64_t free_;
  std::array<Spare, 4> spares_;
};

class MemoryStream : public Stream {
 public:
  /// A new buffer of size bytes, owned, Size 0 (reads never see the bytes
  /// past Size, so the buffer is not cleared). Null when memory
  /// is short (the allocation fails, or budget, when given, has too little).
  /// REQUIRES: budget outlives the stream.
  static std::unique_ptr<MemoryStream> Create(std::uint16_t size, MemoryBudget* budget = nullptr);
  /// A stream whose content is a caller's buffer of size bytes: Size =
  /// Capacity = size, Position 0; the buffer stays the caller's.
  static std::unique_ptr<MemoryStream> CreateOver(void* buffer, std::uint16_t size);
  /// The same over a buffer that the stream takes over and frees.
  static std::unique_ptr<MemoryStream> CreateOver(std::unique_ptr<std::uint8_t[]> buffer,
                                                  std::uint16_t size);
  ~MemoryStream() override;

  std::int64_t GetPos() override { return position_; }
  std::int64_t GetSize() override { return size_; }
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;
  const std::uint8_t* View(std::int64_t position, std::size_t count) override {
    if (Status() != StreamOk || position < 0 || position + static_cast<std::int64_t>(count) > size_) return nullptr;
    return buffer_ + position;
  }

  std::uint16_t Capacity() const { return capacity_; }
  const std::uint8_t* Buffer() const { return buffer_; }
  bool OwnsBuffer() const { return owned_ != nullptr; }

 private:
  MemoryStream(std::uint8_t* buffer, std::uint16_t size, std::uint16_t capacity);

  std::uint8_t* buffer_;
  std::unique_ptr<std::uint8_t[]> owned_;  // buffer_ when the stream owns it
  MemoryBudget* budget_ = nullptr;         // charged with capacity_ while the stream lives; keeps owned_ after
  std::uint16_t position_ = 0;
  std::uint16_t size_;
  std::uint16_t capacity_;
};

}  // namespace unitdocs
