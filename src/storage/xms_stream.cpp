/*
 * Keeps a stream's bytes in one extended memory block that grows and shrinks in 1 KB steps. The
 * access class wraps each driver call, turns its answer into true or false and holds the last
 * error code; the stream copies that code into its own status when an operation fails. Byte
 * transfers at any offset are built from even-length moves. A view locks the block, and the lock
 * must be given back before the block is resized or freed, so resizing and destruction both unlock
 * first.
 */
#include "storage/xms_stream.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

namespace {
constexpr std::int64_t kKb = 1024;
}

// Once a driver has answered, this returns at once and leaves the error code alone; until then
// each call tries again.
void XmsAccess::XmsInit() {
  if (present_) return;
  // The multiplex interrupt answers 80h when a driver is installed.
  error_ = driver_ != nullptr ? 0 : XmsNotImplemented;
  present_ = error_ == 0;
}

std::int64_t XmsAccess::XmsFreeBytes() {
  XmsInit();
  if (!present_) return 0;
  std::uint8_t bl = 0;
  std::uint16_t totalKb = 0;
  std::uint16_t largestKb = driver_->QueryFreeMemory(totalKb, bl);
  // Overwrites any earlier code, also with 0, so a caller can test XmsError right after this
  // query.
  error_ = bl;
  return bl != 0 ? 0 : largestKb * kKb;
}

// One driver call that clears the error first: call(driver, bl) answers 0
// on failure with the driver's code in bl.
template <class Call>
bool XmsAccess::Invoke(Call call) {
  error_ = 0;
  std::uint8_t bl = 0;
  if (!present_) {
    error_ = XmsNotImplemented;
  } else if (call(*driver_, bl) == 0) {
    error_ = bl;
  }
  return error_ == 0;
}

bool XmsAccess::AllocateBlock(std::uint16_t kb, std::uint16_t& handle) {
  return Invoke([&](XmsDriver& d, std::uint8_t& bl) { return d.AllocateBlock(kb, handle, bl); });
}

bool XmsAccess::FreeBlock(std::uint16_t handle) {
  return Invoke([&](XmsDriver& d, std::uint8_t& bl) { return d.FreeBlock(handle, bl); });
}

bool XmsAccess::MoveBlock(const XmsMoveRecord& record, void* conventional) {
  return Invoke([&](XmsDriver& d, std::uint8_t& bl) { return d.MoveBlock(record, conventional, bl); });
}

// A driver call that leaves an earlier error code standing when it succeeds.
template <class Call>
bool XmsAccess::InvokeKeepingError(Call call) {
  // The error code is written only on failure, so after a success XmsError may still hold the code
  // of an earlier call.
  std::uint8_t bl = 0;
  if (!present_) {
    error_ = XmsNotImplemented;
    return false;
  }
  if (call(*driver_, bl) == 0) {
    error_ = bl;
    return false;
  }
  return true;
}

bool XmsAccess::ReallocateBlock(std::uint16_t handle, std::uint16_t kb) {
  return InvokeKeepingError([&](XmsDriver& d, std::uint8_t& bl) { return d.ReallocateBlock(handle, kb, bl); });
}

bool XmsAccess::LockBlock(std::uint16_t handle, std::uint8_t*& address) {
  return InvokeKeepingError([&](XmsDriver& d, std::uint8_t& bl) { return d.LockBlock(handle, address, bl); });
}

bool XmsAccess::UnlockBlock(std::uint16_t handle) {
  return InvokeKeepingError([&](XmsDriver& d, std::uint8_t& bl) { return d.UnlockBlock(handle, bl); });
}

// Moves must have even lengths: a lone byte at either end of a transfer goes
// through the aligned word that holds it.
bool XmsAccess::XmsReadBytes(std::uint16_t handle, std::uint32_t offset, void* buffer,
                             std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint8_t word[2];
  // Example: offset 5, count 4. The word at 4 yields byte 5, an even move fetches bytes 6 and 7,
  // and the word at 8 yields byte 8.
  if (count > 0 && offset % 2 != 0) {
    if (!MoveBlock({2, handle, offset - 1, 0, 0}, word)) return false;
    *out++ = word[1];
    ++offset;
    --count;
  }
  std::uint32_t even = count & ~std::uint32_t{1};
  if (even > 0) {
    if (!MoveBlock({even, handle, offset, 0, 0}, out)) return false;
    out += even;
    offset += even;
    count -= even;
  }
  if (count > 0) {
    if (!MoveBlock({2, handle, offset, 0, 0}, word)) return false;
    *out = word[0];
  }
  return true;
}

bool XmsAccess::XmsWriteBytes(std::uint16_t handle, std::uint32_t offset, const void* buffer,
                              std::uint32_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::uint8_t word[2];
  if (count > 0 && offset % 2 != 0) {
    // The word is read first so that the byte before the target is written back unchanged.
    if (!MoveBlock({2, handle, offset - 1, 0, 0}, word)) return false;
    word[1] = *in++;
    if (!MoveBlock({2, 0, 0, handle, offset - 1}, word)) return false;
    ++offset;
    --count;
  }
  std::uint32_t even = count & ~std::uint32_t{1};
  if (even > 0) {
    // Handle 0 marks the conventional side, here the source, so the caller's buffer is only read
    // in spite of the cast.
    if (!MoveBlock({even, 0, 0, handle, offset}, const_cast<std::uint8_t*>(in))) return false;
    in += even;
    offset += even;
    count -= even;
  }
  if (count > 0) {
    // Same read and write back as at the front; here it is the byte after the target that must be
    // kept.
    if (!MoveBlock({2, handle, offset, 0, 0}, word)) return false;
    word[0] = *in;
    if (!MoveBlock({2, 0, 0, handle, offset}, word)) return false;
  }
  return true;
}

XmsStream::XmsStream(XmsAccess& xms, std::int64_t minSize, std::int64_t maxSize) : xms_(xms) {
  xms_.XmsInit();
  maxSize = std::min(maxSize, xms_.XmsFreeBytes());
  std::int64_t maxKb = (maxSize + kKb - 1) / kKb;
  std::int64_t minKb = std::max<std::int64_t>((minSize + kKb - 1) / kKb, 1);
  // The reservation is never below the minimum: when less than that is free, the allocation is
  // attempted at the minimum size, not cut to fit. Example: minSize 0 and maxSize 5000 with ample
  // memory free give 5 KB reserved, then 1 KB kept.
  maxKb = std::max(maxKb, minKb);
  if (xms_.XmsError() != 0) {
    Error(StreamInitError, xms_.XmsError());
    return;
  }
  if (maxKb > 0xFFFF || !xms_.AllocateBlock(static_cast<std::uint16_t>(maxKb), handle_)) {
    Error(StreamInitError, maxKb > 0xFFFF ? XmsAllMemoryAllocated : xms_.XmsError());
    return;
  }
  // Reserving the whole size once proves it can be had; the block then
  // starts small and grows with the data.
  blockKb_ = static_cast<std::uint16_t>(maxKb);
  // If this fails, blockKb_ still holds the reserved size, which tells the destructor that there
  // is a block to free.
  if (!xms_.ReallocateBlock(handle_, static_cast<std::uint16_t>(minKb))) {
    Error(StreamInitError, xms_.XmsError());
    return;
  }
  blockKb_ = static_cast<std::uint16_t>(minKb);
}

XmsStream::~XmsStream() {
  Unlock();
  // blockKb_ stays 0 when no block was allocated, so nothing is freed then.
  if (xms_.XmsPresent() && blockKb_ > 0) xms_.FreeBlock(handle_);
}

void XmsStream::Unlock() {
  if (locked_ == nullptr) return;
  xms_.UnlockBlock(handle_);
  locked_ = nullptr;
}

// Ends the lock even when the driver then refuses, so pointers from earlier views must not be used
// after a call. blockKb_ changes only on success.
bool XmsStream::Resize(std::uint16_t kb) {
  Unlock();
  if (!xms_.ReallocateBlock(handle_, kb)) return false;
  blockKb_ = kb;
  return true;
}

const std::uint8_t* XmsStream::View(std::int64_t position, std::size_t count) {
  if (Status() != StreamOk || position < 0 || position + static_cast<std::int64_t>(count) > size_) return nullptr;
  // One lock serves all later views; they only add their position to the kept address.
  if (locked_ == nullptr && !xms_.LockBlock(handle_, locked_)) return nullptr;
  return locked_ + position;
}

void XmsStream::Read(void* buffer, std::size_t count) {
  if (Status() == StreamOk) {
    if (position_ + static_cast<std::int64_t>(count) > size_) {
      Error(StreamReadError, 0);
    } else if (!xms_.XmsReadBytes(handle_, static_cast<std::uint32_t>(position_), buffer,
                                  static_cast<std::uint32_t>(count))) {
      Error(StreamReadError, xms_.XmsError());
    } else {
      position_ += static_cast<std::int64_t>(count);
      return;
    }
  }
  // Reached on each failure, including a status that was already bad: the caller gets zeros and
  // the position does not move.
  std::memset(buffer, 0, count);
}

void XmsStream::Seek(std::int64_t position) {
  if (Status() != StreamOk) return;
  // position equal to size_ is allowed, so that writing can continue at the end.
  if (position < 0 || position > size_) {
    Error(StreamReadError, static_cast<std::int16_t>(position & 0xFFFF));
    return;
  }
  position_ = position;
}

void XmsStream::Truncate() {
  if (Status() != StreamOk) return;
  size_ = position_;
  // Example: 1,500 bytes in a 4 KB block give 1500 / 1024 + 1 = 2, so it shrinks to 3 and then 2
  // KB. With no data 1 KB remains. A refused shrink sets no stream error; the block just stays
  // larger.
  while (blockKb_ > size_ / kKb + 1) {
    if (!Resize(static_cast<std::uint16_t>(blockKb_ - 1))) break;
  }
}

void XmsStream::Write(const void* buffer, std::size_t count) {
  if (Status() != StreamOk) return;
  std::int64_t end = position_ + static_cast<std::int64_t>(count);
  // Example: 100 bytes at position 1000 of a 1 KB block end at 1100, past 1024, so one step to 2
  // KB is enough. If a later step is refused, the KB already gained stay, but position and size
  // are unchanged.
  while (end > blockKb_ * kKb) {
    if (blockKb_ == 0xFFFF || !Resize(static_cast<std::uint16_t>(blockKb_ + 1))) {
      Error(StreamWriteError, blockKb_ == 0xFFFF ? XmsAllMemoryAllocated : xms_.XmsError());
      return;
    }
  }
  if (!xms_.XmsWriteBytes(handle_, static_cast<std::uint32_t>(position_), buffer,
                          static_cast<std::uint32_t>(count))) {
    Error(StreamWriteError, xms_.XmsError());
    return;
  }
  position_ = end;
  // Overwriting inside the data leaves the size as it was; only a write past the end raises it.
  size_ = std::max(size_, end);
}

}  // namespace unitdocs
