/*
 * Collects small writes in one buffer and passes them to the base in larger pieces. Deliver runs
 * before whatever else reaches the base, which keeps the bytes in order. While delivered_ is
 * false, position and size are worked out from values asked of the base once, and MoveWholeTo can
 * still send the bytes elsewhere. A base failure is taken over after each operation, and a reset
 * of this stream is passed down before the next.
 */
#include "writers/base/gathering_stream.h"

#include <algorithm>
#include <new>

namespace unitdocs {

GatheringStream::GatheringStream(std::unique_ptr<Stream> base, std::unique_ptr<std::uint8_t[]> buffer,
                                 std::size_t capacity)
    : base_(std::move(base)), gathered_(std::move(buffer)) {
  if (!gathered_) gathered_.reset(new (std::nothrow) std::uint8_t[capacity]);
  capacity_ = gathered_ ? capacity : 0;  // without a buffer every write goes straight on
}

void GatheringStream::AskBase() {
  basePos_ = base_->GetPos();
  baseSize_ = base_->GetSize();
  baseKnown_ = true;
}

GatheringStream::~GatheringStream() { Deliver(); }

std::unique_ptr<std::uint8_t[]> GatheringStream::ReleaseBuffer() {
  Deliver();
  // With no capacity left, a later Put or Write of one byte or more falls through to WriteOn.
  capacity_ = 0;
  return std::move(gathered_);
}

bool GatheringStream::MoveWholeTo(Stream& to) {
  if (delivered_ || Status() != StreamOk || base_->Status() != StreamOk) return false;
  if (length_ != 0) to.Write(gathered_.get(), length_);
  length_ = 0;
  return true;
}

void GatheringStream::GatherFrom(Stream& source, std::size_t count) {
  if (capacity_ == 0) {
    ResetBaseWithThis();
    if (count != 0) delivered_ = true;
    base_->CopyFrom(source, static_cast<std::int64_t>(count));
    TakeStatus();
    return;
  }
  while (count != 0) {
    // A full buffer waits until more bytes come: with capacity 5, 12 bytes into an empty buffer
    // deliver 5 and 5 and leave 2 gathered.
    if (length_ == capacity_) Deliver();
    const std::size_t n = std::min(count, capacity_ - length_);
    source.Read(gathered_.get() + length_, n);
    length_ += n;
    count -= n;
  }
}

void GatheringStream::GatherBytes(const std::uint8_t* bytes, std::size_t count) {
  if (capacity_ == 0) {
    Write(bytes, count);
    return;
  }
  while (count != 0) {
    if (length_ == capacity_) Deliver();
    const std::size_t n = std::min(count, capacity_ - length_);
    std::memcpy(gathered_.get() + length_, bytes, n);
    length_ += n;
    bytes += n;
    count -= n;
  }
}

void GatheringStream::Flush() {
  Deliver();
  base_->Flush();
  TakeStatus();
}

std::int64_t GatheringStream::GetPos() {
  if (!delivered_) {
    if (!baseKnown_) AskBase();
    return basePos_ + static_cast<std::int64_t>(length_);
  }
  ResetBaseWithThis();
  return base_->GetPos() + static_cast<std::int64_t>(length_);
}

std::int64_t GatheringStream::GetSize() {
  if (!delivered_) {
    if (!baseKnown_) AskBase();
    // Gathered bytes may overwrite old ones: base size 10, position 3 and 2 gathered give max(10,
    // 5) = 10.
    return std::max(baseSize_, basePos_ + static_cast<std::int64_t>(length_));
  }
  ResetBaseWithThis();
  if (length_ == 0) return base_->GetSize();
  return std::max(base_->GetSize(), base_->GetPos() + static_cast<std::int64_t>(length_));
}

void GatheringStream::Read(void* buffer, std::size_t count) {
  Deliver();
  // Set even when Deliver had nothing to send, because the read itself can move the base and make
  // basePos_ stale.
  delivered_ = true;
  base_->Read(buffer, count);
  TakeStatus();
}

void GatheringStream::Seek(std::int64_t position) {
  Deliver();
  delivered_ = true;
  base_->Seek(position);
  TakeStatus();
}

void GatheringStream::Truncate() {
  Deliver();
  delivered_ = true;
  base_->Truncate();
  TakeStatus();
}

void GatheringStream::WriteOn(const void* buffer, std::size_t count) {
  Deliver();
  // Also true for capacity 0, so the copy below runs only with a buffer that holds count bytes.
  if (count >= capacity_) {
    delivered_ = true;
    base_->Write(buffer, count);
    TakeStatus();
    return;
  }
  std::memcpy(gathered_.get(), buffer, count);
  length_ = count;
}

void GatheringStream::Deliver() {
  ResetBaseWithThis();
  if (length_ == 0) return;
  std::size_t count = length_;
  // Cleared before the write, so that a later Deliver, such as the destructor's, cannot send the
  // same bytes twice.
  length_ = 0;
  delivered_ = true;
  base_->Write(gathered_.get(), count);
  TakeStatus();
}

}  // namespace unitdocs
