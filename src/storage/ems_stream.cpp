/*
 * Keeps a stream's bytes in pages of expanded memory, which the manager maps into a frame when
 * they are needed. Read and Write copy through Transfer, while View and Prefetch map pages
 * themselves and work on the frame directly. Write enlarges the allocation through Resize before
 * it copies, and Truncate shrinks it. The size in bytes and the number of pages are kept apart, so
 * the allocation may reach past the data. Once an error is set, reads give zeros and the other
 * operations do nothing until the status is cleared.
 */
#include "storage/ems_stream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace unitdocs {

namespace {

constexpr std::int64_t kPage = static_cast<std::int64_t>(EmsManager::PageSize);

// Rounds up to whole pages: 0 bytes need 0 pages, 1 and 16384 need 1, 16385 needs 2.
std::int64_t PagesFor(std::int64_t bytes) { return (bytes + kPage - 1) / kPage; }

}  // namespace

EmsManager* EmsAccess::Manager() const {
  if (manager_ == nullptr || std::string_view(manager_->DeviceName()) != "EMMXXXX0") return nullptr;
  return manager_;
}

bool EmsAccess::EmsPresent() {
  if (!present_) {
    // The probe takes a page for its one byte and its destructor gives it back at the end of this
    // block, so testing leaves nothing allocated.
    EmsStream probe(*this, 1, 1);
    present_ = probe.Status() == StreamOk;
  }
  return present_;
}

std::int64_t EmsAccess::EmsFreeBytes() {
  // Past this check manager_ cannot be null, since the probe fails without a recognised manager.
  if (!EmsPresent()) return 0;
  std::uint16_t freePages = 0;
  std::uint16_t totalPages = 0;
  if (manager_->PageCounts(freePages, totalPages) != EmsOk) return 0;
  return std::int64_t{freePages} * kPage;
}

EmsStream::EmsStream(EmsAccess& ems, std::int64_t minSize, std::int64_t maxSize)
    : manager_(ems.Manager()) {
  if (manager_ == nullptr) {
    Error(StreamInitError, -1);
    return;
  }
  std::int64_t pages = PagesFor(std::max<std::int64_t>(minSize, 0));
  if (manager_->Version() < 0x40) {
    // The allocation cannot grow later: take as much of maxSize as is free now.
    std::uint16_t freePages = 0;
    std::uint16_t totalPages = 0;
    manager_->PageCounts(freePages, totalPages);
    // The outer max keeps the request at minSize's pages even when fewer are free, so that the
    // allocation is refused rather than made too small.
    pages = std::max(pages, std::min<std::int64_t>(PagesFor(maxSize), freePages));
  }
  // Page counts are passed as 16 bits; unchecked, 65536 pages would wrap to 0 in the cast below.
  if (pages > 0xFFFF) {
    Error(StreamInitError, EmsMorePagesThanTotal);
    return;
  }
  std::uint8_t rc = manager_->AllocatePages(static_cast<std::uint16_t>(pages), handle_);
  if (rc != EmsOk) {
    Error(StreamInitError, rc);
    return;
  }
  // Set only after success, so the destructor never releases a handle that was not obtained.
  allocated_ = true;
  pages_ = static_cast<std::uint16_t>(pages);
}

EmsStream::~EmsStream() {
  if (allocated_) manager_->ReleasePages(handle_);
}

bool EmsStream::Resize(std::int64_t bytes) {
  std::int64_t pages = PagesFor(bytes);
  if (pages == pages_) return true;
  std::uint8_t rc = pages > 0xFFFF ? EmsMorePagesThanTotal
                                   : manager_->ReallocatePages(handle_, static_cast<std::uint16_t>(pages));
  if (rc != EmsOk) {
    Error(StreamWriteError, rc);
    return false;
  }
  // Reached only when the manager agreed; after a refusal pages_ still describes the old
  // allocation.
  pages_ = static_cast<std::uint16_t>(pages);
  return true;
}

// Copies page by page and leaves position_ to the callers, who must have checked the range. Ten
// bytes at 16380 go as 4 at the end of page 0, then 6 at the start of page 1.
bool EmsStream::Transfer(std::int64_t position, void* data, std::size_t count, bool toEms) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (count > 0) {
    std::uint8_t* frame = nullptr;
    std::uint8_t rc = manager_->MapPage(handle_, static_cast<std::uint16_t>(position / kPage), frame);
    if (rc != EmsOk) {
      Error(StreamAccessError, rc);
      return false;
    }
    std::size_t offset = static_cast<std::size_t>(position % kPage);
    std::size_t n = std::min(count, EmsManager::PageSize - offset);
    if (toEms) {
      std::memcpy(frame + offset, bytes, n);
    } else {
      std::memcpy(bytes, frame + offset, n);
    }
    bytes += n;
    position += static_cast<std::int64_t>(n);
    count -= n;
  }
  return true;
}

void EmsStream::Prefetch(std::int64_t position, std::size_t count) {
  if (Status() != StreamOk || position < 0 || count == 0 || position + static_cast<std::int64_t>(count) > size_) return;
  const std::int64_t end = position + static_cast<std::int64_t>(count);
  for (std::int64_t at = position; at < end;) {
    std::uint8_t* frame = nullptr;
    // A failed mapping ends the prefetch without setting an error, as no data depends on it.
    if (manager_->MapPage(handle_, static_cast<std::uint16_t>(at / kPage), frame) != EmsOk) return;
    const std::int64_t pageEnd = std::min(end, (at / kPage + 1) * kPage);
    PrefetchLines(frame + at % kPage, static_cast<std::size_t>(pageEnd - at));
    at = pageEnd;
  }
}

const std::uint8_t* EmsStream::View(std::int64_t position, std::size_t count) {
  if (Status() != StreamOk || position < 0 || position + static_cast<std::int64_t>(count) > size_) return nullptr;
  const std::size_t offset = static_cast<std::size_t>(position % kPage);
  // Only bytes within one page are sure to be contiguous: at offset 16380 a count of 4 fits, 5
  // does not.
  if (count > EmsManager::PageSize - offset) return nullptr;
  std::uint8_t* frame = nullptr;
  if (manager_->MapPage(handle_, static_cast<std::uint16_t>(position / kPage), frame) != EmsOk) return nullptr;
  return frame + offset;
}

void EmsStream::Read(void* buffer, std::size_t count) {
  if (Status() == StreamOk && position_ + static_cast<std::int64_t>(count) > size_) {
    Error(StreamReadError, 0);
  }
  // On failure the whole buffer is cleared, including what was already copied, and position_
  // stays.
  if (Status() != StreamOk || !Transfer(position_, buffer, count, false)) {
    std::memset(buffer, 0, count);
    return;
  }
  position_ += static_cast<std::int64_t>(count);
}

void EmsStream::Seek(std::int64_t position) {
  if (Status() != StreamOk) return;
  // The end itself is allowed, so that a write can append there.
  if (position < 0 || position > size_) {
    Error(StreamReadError, 0);
    return;
  }
  position_ = position;
}

void EmsStream::Truncate() {
  if (Status() != StreamOk) return;
  size_ = position_;
  // An older manager cannot shrink the allocation, so its pages stay for later writes.
  if (manager_->Version() >= 0x40) Resize(size_);
}

void EmsStream::Write(const void* buffer, std::size_t count) {
  if (Status() != StreamOk) return;
  std::int64_t end = position_ + static_cast<std::int64_t>(count);
  // Growing comes before copying, so a refusal leaves data, size and position as they were.
  if (end > std::int64_t{pages_} * kPage && !Resize(end)) return;
  // The const_cast is harmless because Transfer only reads from the buffer when toEms is true.
  if (!Transfer(position_, const_cast<void*>(buffer), count, true)) return;
  position_ = end;
  // Overwriting bytes in the middle must not shorten the data.
  size_ = std::max(size_, end);
}

}  // namespace unitdocs
