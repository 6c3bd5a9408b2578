#pragma once
// A stand-in for a LIM expanded-memory manager, backed by host memory.
//
// The interface follows the manager's functions as a real-mode caller sees
// them: every call returns the status the manager leaves in AH (0 for
// success) and hands its results back through reference parameters. Pages
// are 16,384 bytes; handles count from 1. One object per run (or per test),
// passed to whatever uses expanded memory; nothing here is global.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace unitdocs {

// Status codes of the manager (AH).
constexpr std::uint8_t EmsOk = 0x00;
constexpr std::uint8_t EmsInvalidHandle = 0x83;
constexpr std::uint8_t EmsUndefinedFunction = 0x84;  // e.g. reallocation before version 4.0
constexpr std::uint8_t EmsNoMoreHandles = 0x85;
constexpr std::uint8_t EmsMorePagesThanTotal = 0x87;
constexpr std::uint8_t EmsMorePagesThanFree = 0x88;
constexpr std::uint8_t EmsZeroPagesRequested = 0x89;
constexpr std::uint8_t EmsLogicalPageOutOfRange = 0x8A;

class EmsManager {
 public:
  static constexpr std::size_t PageSize = 16384;

  /// A manager with totalPages pages of 16 KB, reporting version (0x40 is
  /// 4.0; below that, allocations cannot be resized), with handleCount handles.
  explicit EmsManager(std::uint16_t totalPages = 128, std::uint8_t version = 0x40,
                      std::uint16_t handleCount = 255);
  EmsManager(const EmsManager&) = delete;
  EmsManager& operator=(const EmsManager&) = delete;

  /// The device name in the driver header, by which the manager is recognised.
  const char* DeviceName() const { return "EMMXXXX0"; }
  /// Function 46h: the version as BCD (0x40 = 4.0).
  std::uint8_t Version() const { return version_; }
  /// Function 42h: unallocated and total page counts.
  std::uint8_t PageCounts(std::uint16_t& freePages, std::uint16_t& totalPages) const;
  /// Function 43h: a new handle owning pages pages (zero pages only from 4.0 on).
  std::uint8_t AllocatePages(std::uint16_t pages, std::uint16_t& handle);
  /// Function 51h (4.0): resizes a handle's allocation to pages pages; the
  /// contents of the pages kept stay as they were.
  std::uint8_t ReallocatePages(std::uint16_t handle, std::uint16_t pages);
  /// Function 45h: releases a handle and all its pages.
  std::uint8_t ReleasePages(std::uint16_t handle);
  /// Function 44h: maps a logical page of a handle into the page frame; frame
  /// then addresses its 16,384 bytes until the next call that changes the
  /// handle's allocation.
  std::uint8_t MapPage(std::uint16_t handle, std::uint16_t logicalPage, std::uint8_t*& frame);

  /// Pages a handle owns (0 for an unknown handle); for tests and diagnostics.
  std::uint16_t HandlePages(std::uint16_t handle) const;
  /// Number of handles in use.
  std::uint16_t OpenHandles() const;

 private:
  struct Allocation {
    bool used = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> pages;
  };
  Allocation* Find(std::uint16_t handle);
  const Allocation* Find(std::uint16_t handle) const;

  std::uint16_t totalPages_;
  std::uint16_t freePages_;
  std::uint8_t version_;
  std::vector<Allocation> handles_;  // index = handle - 1
};

}  // namespace unitdocs
