#pragma once
// Temporary storage in expanded memory (EMS), through an expanded-memory
// manager's functions.

#include <cstdint>

#include "platform/ems_manager.h"
#include "storage/stream.h"

namespace unitdocs {

/// The run's access to expanded memory: the manager, if one is installed,
/// and whether it has proved usable.
class EmsAccess {
 public:
  /// REQUIRES: manager (null when none is installed) outlives this object
  /// and every stream made from it.
  explicit EmsAccess(EmsManager* manager) : manager_(manager) {}
  EmsAccess(const EmsAccess&) = delete;
  EmsAccess& operator=(const EmsAccess&) = delete;

  /// The manager when one is installed and recognised by its device name.
  EmsManager* Manager() const;
  /// True once a stream of one byte could be made; tested again at each call
  /// until it succeeds once.
  bool EmsPresent();
  /// 16,384 × the unallocated pages; 0 without usable expanded memory.
  std::int64_t EmsFreeBytes();

 private:
  EmsManager* manager_;
  bool present_ = false;
};

class EmsStream : public Stream {
 public:
  /// Status 0 when pages could be allocated: for minSize bytes, or, with a
  /// manager before version 4.0 (which cannot resize an allocation), for as
  /// much of maxSize as the free pages allow. Otherwise StreamInitError with
  /// the manager's code, or -1 when there is no expanded memory.
  EmsStream(EmsAccess& ems, std::int64_t minSize, std::int64_t maxSize);
  /// Releases all pages.
  ~EmsStream() override;

  std::int64_t GetPos() override { return position_; }
  std::int64_t GetSize() override { return size_; }
  /// Beyond the data: StreamReadError, buffer zero-filled.
  void Read(void* buffer, std::size_t count) override;
  /// Beyond the data: StreamReadError.
  void Seek(std::int64_t position) override;
  /// Shortens the data and releases the pages it no longer needs.
  void Truncate() override;
  /// Enlarges the allocation as the data grows; StreamWriteError with the
  /// manager's code, and nothing written, when the pages cannot be had.
  void Write(const void* buffer, std::size_t count) override;
  /// Fetches the cache lines of the bytes from their pages; nothing beyond
  /// the data.
  void Prefetch(std::int64_t position, std::size_t count) override;
  /// The bytes in their page's frame when they lie within one page.
  const std::uint8_t* View(std::int64_t position, std::size_t count) override;

  std::uint16_t Handle() const { return handle_; }
  std::uint16_t PageCount() const { return pages_; }

 private:
  bool Resize(std::int64_t bytes);
  bool Transfer(std::int64_t position, void* data, std::size_t count, bool toEms);

  EmsManager* manager_ = nullptr;
  std::uint16_t handle_ = 0;
  bool allocated_ = false;
  std::uint16_t pages_ = 0;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace unitdocs
