/*
 * Serves reads and writes from one buffer that never grows, optionally charged to a budget shared
 * by several streams. Create charges the budget before it looks for a buffer; the destructor
 * returns the charge and offers the buffer for reuse. position_ <= size_ <= capacity_ holds
 * between calls, and the range checks before each copy rely on it.
 */
#include "storage/memory_stream.h"

#include <cstring>
#include <new>

namespace unitdocs {

bool MemoryBudget::Take(std::int64_t size) {
  if (free_ < 0) return true;
  if (size > free_) return false;
  free_ -= size;
  return true;
}

void MemoryBudget::Give(std::int64_t size) {
  // An unlimited budget must stay negative: adding 4096 to -1 would turn it into a limit of 4095
  // bytes.
  if (free_ >= 0) free_ += size;
}

std::unique_ptr<std::uint8_t[]> MemoryBudget::TakeSpare(std::uint16_t size) {
  for (Spare& spare : spares_)
    if (spare.Buffer && spare.Size == size) return std::move(spare.Buffer);
  return nullptr;
}

// With all slots taken, the buffer is freed when the parameter goes out of scope.
void MemoryBudget::KeepSpare(std::unique_ptr<std::uint8_t[]> buffer, std::uint16_t size) {
  for (Spare& spare : spares_) {
    if (!spare.Buffer) {
      spare.Buffer = std::move(buffer);
      spare.Size = size;
      return;
    }
  }
}

MemoryStream::MemoryStream(std::uint8_t* buffer, std::uint16_t size, std::uint16_t capacity)
    : buffer_(buffer), size_(size), capacity_(capacity) {}

std::unique_ptr<MemoryStream> MemoryStream::Create(std::uint16_t size, MemoryBudget* budget) {
  if (budget != nullptr && !budget->Take(size)) return nullptr;
  std::unique_ptr<std::uint8_t[]> buffer = budget != nullptr ? budget->TakeSpare(size) : nullptr;
  if (!buffer) buffer.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
  if (!buffer) {
    // The charge was made before the allocation, so a failure has to undo it.
    if (budget != nullptr) budget->Give(size);
    return nullptr;
  }
  std::unique_ptr<MemoryStream> s(new MemoryStream(buffer.get(), 0, size));
  s->owned_ = std::move(buffer);
  s->budget_ = budget;
  return s;
}

std::unique_ptr<MemoryStream> MemoryStream::CreateOver(void* buffer, std::uint16_t size) {
  return std::unique_ptr<MemoryStream>(
      new MemoryStream(static_cast<std::uint8_t*>(buffer), size, size));
}

std::unique_ptr<MemoryStream> MemoryStream::CreateOver(std::unique_ptr<std::uint8_t[]> buffer,
                                                       std::uint16_t size) {
  std::unique_ptr<MemoryStream> s(new MemoryStream(buffer.get(), size, size));
  s->owned_ = std::move(buffer);
  return s;
}

MemoryStream::~MemoryStream() {
  // Without a budget, an owned buffer is simply freed with owned_.
  if (budget_ == nullptr) return;
  budget_->Give(capacity_);
  if (owned_) budget_->KeepSpare(std::move(owned_), capacity_);
}

void MemoryStream::Read(void* buffer, std::size_t count) {
  if (count == 0) return;
  // A read is all or nothing: with 4 bytes of data, a read of 10 from position 0 gives ten zeros
  // and leaves the position at 0. The sum is formed in size_t, so 65,000 + 1,000 does not wrap at
  // 16 bits.
  if (Status() != StreamOk || position_ + count > size_) {
    if (Status() == StreamOk) Error(StreamReadError, 0);
    std::memset(buffer, 0, count);
    return;
  }
  std::memcpy(buffer, buffer_ + position_, count);
  position_ = static_cast<std::uint16_t>(position_ + count);
}

void MemoryStream::Seek(std::int64_t position) {
  if (Status() != StreamOk) return;
  // The position just behind the last byte is allowed, since appending starts there.
  if (position < 0 || position > size_) {
    Error(StreamReadError, 0);
    return;
  }
  position_ = static_cast<std::uint16_t>(position);
}

void MemoryStream::Truncate() {
  if (Status() != StreamOk) return;
  size_ = position_;
}

void MemoryStream::Write(const void* buffer, std::size_t count) {
  if (Status() != StreamOk || count == 0) return;
  if (position_ + count > capacity_) {
    Error(StreamWriteError, 0);
    return;
  }
  std::memcpy(buffer_ + position_, buffer, count);
  position_ = static_cast<std::uint16_t>(position_ + count);
  // Overwriting inside the data leaves the size alone; only a write that ends beyond it extends
  // it.
  if (position_ > size_) size_ = position_;
}

}  // namespace unitdocs
