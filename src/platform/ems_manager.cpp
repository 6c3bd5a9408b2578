/*
 * Handles are slots in a table of fixed size, and each slot owns its pages as separate heap
 * blocks. AllocatePages claims a slot and lets ReallocatePages fill it; ReleasePages empties it
 * for reuse. Those last two are the only places that change freePages_, which keeps it equal to
 * the total less the pages owned by all slots.
 */
#include "platform/ems_manager.h"

namespace unitdocs {

EmsManager::EmsManager(std::uint16_t totalPages, std::uint8_t version, std::uint16_t handleCount)
    : totalPages_(totalPages), freePages_(totalPages), version_(version), handles_(handleCount) {}

// Gives null for handle 0, a handle past the table and a slot not in use. The range tests must
// come first, since they guard the index.
EmsManager::Allocation* EmsManager::Find(std::uint16_t handle) {
  if (handle == 0 || handle > handles_.size() || !handles_[handle - 1].used) return nullptr;
  return &handles_[handle - 1];
}

const EmsManager::Allocation* EmsManager::Find(std::uint16_t handle) const {
  return const_cast<EmsManager*>(this)->Find(handle);
}

std::uint8_t EmsManager::PageCounts(std::uint16_t& freePages, std::uint16_t& totalPages) const {
  freePages = freePages_;
  totalPages = totalPages_;
  return EmsOk;
}

// The handle is 0, which is never valid, unless the call succeeds. Page shortages are reported
// before a lack of handles.
std::uint8_t EmsManager::AllocatePages(std::uint16_t pages, std::uint16_t& handle) {
  handle = 0;
  if (pages == 0 && version_ < 0x40) return EmsZeroPagesRequested;
  if (pages > totalPages_) return EmsMorePagesThanTotal;
  if (pages > freePages_) return EmsMorePagesThanFree;
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].used) continue;
    // Must be set before ReallocatePages is called, because Find rejects an unused slot.
    handles_[i].used = true;
    handle = static_cast<std::uint16_t>(i + 1);
    return ReallocatePages(handle, pages) == EmsOk ? EmsOk : EmsMorePagesThanFree;
  }
  return EmsNoMoreHandles;
}

std::uint8_t EmsManager::ReallocatePages(std::uint16_t handle, std::uint16_t pages) {
  Allocation* a = Find(handle);
  if (a == nullptr) return EmsInvalidHandle;
  // A fresh handle is sized here by AllocatePages itself, whatever the version.
  if (version_ < 0x40 && !a->pages.empty()) return EmsUndefinedFunction;
  std::size_t have = a->pages.size();
  if (pages > have) {
    if (pages > totalPages_) return EmsMorePagesThanTotal;
    // The subtraction cannot wrap, since pages is greater than have in this branch.
    if (pages - have > freePages_) return EmsMorePagesThanFree;
    for (std::size_t i = have; i < pages; ++i) {
      // New pages start zeroed. Growing the vector moves only the pointers, so the existing pages
      // keep their addresses and contents.
      a->pages.push_back(std::make_unique<std::uint8_t[]>(PageSize));
    }
  } else {
    // Shrinking frees pages from the end; the lowest logical pages stay.
    a->pages.resize(pages);
  }
  // With 5 free, growing from 3 pages to 6 gives 5 + 3 - 6 = 2.
  freePages_ = static_cast<std::uint16_t>(freePages_ + have - pages);
  return EmsOk;
}

std::uint8_t EmsManager::ReleasePages(std::uint16_t handle) {
  Allocation* a = Find(handle);
  if (a == nullptr) return EmsInvalidHandle;
  freePages_ = static_cast<std::uint16_t>(freePages_ + a->pages.size());
  a->pages.clear();
  a->used = false;
  return EmsOk;
}

// The frame is the page's own memory and not a shared window, so mapping one page leaves earlier
// frames valid. On failure it is null.
std::uint8_t EmsManager::MapPage(std::uint16_t handle, std::uint16_t logicalPage,
                                 std::uint8_t*& frame) {
  frame = nullptr;
  Allocation* a = Find(handle);
  if (a == nullptr) return EmsInvalidHandle;
  if (logicalPage >= a->pages.size()) return EmsLogicalPageOutOfRange;
  frame = a->pages[logicalPage].get();
  return EmsOk;
}

std::uint16_t EmsManager::HandlePages(std::uint16_t handle) const {
  const Allocation* a = Find(handle);
  return a == nullptr ? 0 : static_cast<std::uint16_t>(a->pages.size());
}

std::uint16_t EmsManager::OpenHandles() const {
  std::uint16_t n = 0;
  for (const Allocation& a : handles_) n += a.used;
  return n;
}

}  // namespace unitdocs
