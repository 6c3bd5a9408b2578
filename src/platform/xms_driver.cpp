/*
 * Hands out numbered blocks of host memory against a fixed budget of KB and counts the locks that
 * pin them. Allocating, resizing and freeing adjust one shared total, allocatedKb_, which must
 * stay equal to the KB of the used blocks because the capacity checks subtract it. Each block's
 * bytes lie in a Region mapped at full capacity, so a resize leaves their address alone. Failures
 * put a code in bl; success leaves bl as it was.
 */
#include "platform/xms_driver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace unitdocs {

namespace {
constexpr std::uint32_t kKb = 1024;
}

XmsDriver::Region& XmsDriver::Region::operator=(Region&& other) noexcept {
  // Emptying other after the release leaves exactly one owner to unmap the memory; self-assignment
  // would otherwise destroy it.
  if (this != &other) {
    Release();
    base_ = std::exchange(other.base_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
    size_ = std::exchange(other.size_, 0);
    written_ = std::exchange(other.written_, 0);
  }
  return *this;
}

bool XmsDriver::Region::Reserve(std::size_t bytes) {
  Release();
  if (bytes == 0) return true;
  // Fresh anonymous pages read as zero, so written_ can start at 0 and a new block needs no
  // clearing.
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return false;
  base_ = static_cast<std::uint8_t*>(at);
  reserved_ = bytes;
  return true;
}

void XmsDriver::Region::Resize(std::size_t size) {
  size = std::min(size, reserved_);
  // Bytes between size_ and written_ may hold data from before a shrink. Growing from 1024 to 4096
  // with written_ at 4096 clears 3072 bytes; anything past written_ is still zero.
  if (size > size_ && written_ > size_) {
    std::memset(base_ + size_, 0, std::min(size, written_) - size_);
  }
  if (size < size_) {
    // Whole pages past the new end go back to the host.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up so that the page holding the new end keeps its live bytes: with 4096-byte pages, a
    // size of 5120 keeps 8192.
    const std::size_t keep = (size + page - 1) / page * page;
    if (keep < size_) madvise(base_ + keep, size_ - keep, MADV_DONTNEED);
  }
  size_ = size;
  // A shrink does not lower this mark, since bytes left in the kept page may be non-zero.
  written_ = std::max(written_, size_);
}

void XmsDriver::Region::Release() {
  if (base_ != nullptr) munmap(base_, reserved_);
  base_ = nullptr;
  reserved_ = size_ = written_ = 0;
}

XmsDriver::XmsDriver(std::uint16_t capacityKb, std::uint16_t handleCount)
    : capacityKb_(capacityKb), handles_(handleCount) {}

XmsDriver::Block* XmsDriver::Find(std::uint16_t handle) {
  // Handles count from 1, which leaves 0 free to mean conventional memory in a move.
  if (handle == 0 || handle > handles_.size() || !handles_[handle - 1].used) return nullptr;
  return &handles_[handle - 1];
}

const XmsDriver::Block* XmsDriver::Find(std::uint16_t handle) const {
  return const_cast<XmsDriver*>(this)->Find(handle);
}

std::uint16_t XmsDriver::QueryFreeMemory(std::uint16_t& totalFreeKb, std::uint8_t& bl) const {
  // Host memory does not fragment: the largest free block is all that is free.
  std::uint32_t freeKb = capacityKb_ - allocatedKb_;
  totalFreeKb = static_cast<std::uint16_t>(freeKb);
  if (freeKb == 0) {
    bl = XmsAllMemoryAllocated;
    return 0;
  }
  return static_cast<std::uint16_t>(freeKb);
}

std::uint16_t XmsDriver::AllocateBlock(std::uint16_t kb, std::uint16_t& handle, std::uint8_t& bl) {
  handle = 0;
  // Capacity is checked before handles, so a request failing on both reports the memory. A request
  // for 0 KB passes here and still takes a handle.
  if (kb > capacityKb_ - allocatedKb_) {
    bl = XmsAllMemoryAllocated;
    return 0;
  }
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    Block& b = handles_[i];
    if (b.used) continue;
    // The slot is marked used after this succeeds, so a failed mapping leaves both slot and total
    // unchanged.
    if (!b.data.Reserve(std::size_t{capacityKb_} * kKb)) {
      bl = XmsAllMemoryAllocated;
      return 0;
    }
    b.used = true;
    b.kb = kb;
    b.data.Resize(std::size_t{kb} * kKb);
    allocatedKb_ += kb;
    handle = static_cast<std::uint16_t>(i + 1);
    return 1;
  }
  bl = XmsAllHandlesUsed;
  return 0;
}

std::uint16_t XmsDriver::FreeBlock(std::uint16_t handle, std::uint8_t& bl) {
  Block* b = Find(handle);
  if (b == nullptr) {
    bl = XmsInvalidHandle;
    return 0;
  }
  if (b->locks > 0) {
    bl = XmsBlockLocked;
    return 0;
  }
  allocatedKb_ -= b->kb;
  b->used = false;
  b->kb = 0;
  // Assigning an empty Region unmaps the old bytes, so addresses obtained from earlier locks
  // become invalid.
  b->data = Region();
  return 1;
}

std::uint16_t XmsDriver::ReallocateBlock(std::uint16_t handle, std::uint16_t kb, std::uint8_t& bl) {
  Block* b = Find(handle);
  if (b == nullptr) {
    bl = XmsInvalidHandle;
    return 0;
  }
  if (b->locks > 0) {
    bl = XmsBlockLocked;
    return 0;
  }
  // Just the growth must fit: with 10 KB split 6 and 4, resizing the 6 to 7 needs 1 KB and fails.
  // Shrinking skips the test.
  if (kb > b->kb && std::uint32_t{kb} - b->kb > capacityKb_ - allocatedKb_) {
    bl = XmsAllMemoryAllocated;
    return 0;
  }
  allocatedKb_ = allocatedKb_ - b->kb + kb;
  b->kb = kb;
  b->data.Resize(std::size_t{kb} * kKb);
  return 1;
}

std::uint16_t XmsDriver::LockBlock(std::uint16_t handle, std::uint8_t*& address, std::uint8_t& bl) {
  address = nullptr;
  Block* b = Find(handle);
  if (b == nullptr) {
    bl = XmsInvalidHandle;
    return 0;
  }
  // One more lock would wrap the 8-bit count to 0 and make the block look unlocked.
  if (b->locks == 0xFF) {
    bl = XmsLockCountOverflow;
    return 0;
  }
  ++b->locks;
  address = b->data.Data();
  return 1;
}

std::uint16_t XmsDriver::UnlockBlock(std::uint16_t handle, std::uint8_t& bl) {
  Block* b = Find(handle);
  if (b == nullptr) {
    bl = XmsInvalidHandle;
    return 0;
  }
  if (b->locks == 0) {
    bl = XmsBlockNotLocked;
    return 0;
  }
  --b->locks;
  return 1;
}

std::uint16_t XmsDriver::MoveBlock(const XmsMoveRecord& record, void* conventional,
                                   std::uint8_t& bl) {
  if (record.Length % 2 != 0) {
    bl = XmsInvalidLength;
    return 0;
  }
  // Resolves one side of the move to host memory, or reports its error code.
  auto resolve = [&](std::uint16_t handle, std::uint32_t offset, std::uint8_t badHandle,
                     std::uint8_t badOffset, std::uint8_t*& at) -> bool {
    if (handle == 0) {
      if (conventional == nullptr) {
        bl = badOffset;
        return false;
      }
      at = static_cast<std::uint8_t*>(conventional) + offset;
      return true;
    }
    Block* b = Find(handle);
    if (b == nullptr) {
      bl = badHandle;
      return false;
    }
    if (offset > b->data.Size()) {
      bl = badOffset;
      return false;
    }
    // The offset is known to be within the block, so the subtraction cannot wrap. In a 1024-byte
    // block, offset 1022 leaves 2 bytes and a length of 4 fails.
    if (record.Length > b->data.Size() - offset) {
      bl = XmsInvalidLength;
      return false;
    }
    at = b->data.Data() + offset;
    return true;
  };
  std::uint8_t* from = nullptr;
  std::uint8_t* to = nullptr;
  // The source is resolved first, so its error wins when both sides are bad, and no byte is copied
  // until both pass.
  if (!resolve(record.SourceHandle, record.SourceOffset, XmsInvalidSourceHandle,
               XmsInvalidSourceOffset, from) ||
      !resolve(record.DestHandle, record.DestOffset, XmsInvalidDestHandle, XmsInvalidDestOffset,
               to)) {
    return 0;
  }
  // Both sides may overlap within one block, which memcpy would not allow.
  if (record.Length > 0) std::memmove(to, from, record.Length);
  return 1;
}

std::uint16_t XmsDriver::BlockKb(std::uint16_t handle) const {
  const Block* b = Find(handle);
  return b == nullptr ? 0 : b->kb;
}

std::uint8_t XmsDriver::LockCount(std::uint16_t handle) const {
  const Block* b = Find(handle);
  return b == nullptr ? 0 : b->locks;
}

std::uint16_t XmsDriver::OpenHandles() const {
  std::uint16_t n = 0;
  for (const Block& b : handles_) n += b.used;
  return n;
}

}  // namespace unitdocs
