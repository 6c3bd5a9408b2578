#include "platform/xms_driver.h"

#include <cstring>

namespace unitdocs {

namespace {
constexpr std::uint32_t kKb = 1024;
}

XmsDriver::XmsDriver(std::uint16_t capacityKb, std::uint16_t handleCount)
    : capacityKb_(capacityKb), handles_(handleCount) {}

XmsDriver::Block* XmsDriver::Find(std::uint16_t handle) {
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
  if (kb > capacityKb_ - allocatedKb_) {
    bl = XmsAllMemoryAllocated;
    return 0;
  }
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    Block& b = handles_[i];
    if (b.used) continue;
    b.used = true;
    b.kb = kb;
    b.data.assign(std::size_t{kb} * kKb, 0);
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
  allocatedKb_ -= b->kb;
  *b = Block();
  return 1;
}

std::uint16_t XmsDriver::ReallocateBlock(std::uint16_t handle, std::uint16_t kb, std::uint8_t& bl) {
  Block* b = Find(handle);
  if (b == nullptr) {
    bl = XmsInvalidHandle;
    return 0;
  }
  if (kb > b->kb && std::uint32_t{kb} - b->kb > capacityKb_ - allocatedKb_) {
    bl = XmsAllMemoryAllocated;
    return 0;
  }
  allocatedKb_ = allocatedKb_ - b->kb + kb;
  b->kb = kb;
  b->data.resize(std::size_t{kb} * kKb);  // vector growth is geometric: 1 KB steps stay cheap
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
    if (offset > b->data.size()) {
      bl = badOffset;
      return false;
    }
    if (record.Length > b->data.size() - offset) {
      bl = XmsInvalidLength;
      return false;
    }
    at = b->data.data() + offset;
    return true;
  };
  std::uint8_t* from = nullptr;
  std::uint8_t* to = nullptr;
  if (!resolve(record.SourceHandle, record.SourceOffset, XmsInvalidSourceHandle,
               XmsInvalidSourceOffset, from) ||
      !resolve(record.DestHandle, record.DestOffset, XmsInvalidDestHandle, XmsInvalidDestOffset,
               to)) {
    return 0;
  }
  if (record.Length > 0) std::memmove(to, from, record.Length);
  return 1;
}

std::uint16_t XmsDriver::BlockKb(std::uint16_t handle) const {
  const Block* b = Find(handle);
  return b == nullptr ? 0 : b->kb;
}

std::uint16_t XmsDriver::OpenHandles() const {
  std::uint16_t n = 0;
  for (const Block& b : handles_) n += b.used;
  return n;
}

}  // namespace unitdocs
