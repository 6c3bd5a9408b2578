#pragma once
// A stand-in for an XMS driver (extended memory), backed by host memory.
//
// The functions used by the temporary streams are those of the driver's
// entry point: 08h query free memory, 09h allocate, 0Ah free, 0Bh move,
// 0Ch lock, 0Dh unlock and 0Fh reallocate. Each returns what the driver leaves in AX and reports its
// error code in BL, as the real driver does. Sizes are in KB. One object per
// run (or per test), passed to whatever uses extended memory.

#include <cstdint>
#include <vector>

namespace unitdocs {

// Error codes of the driver (BL).
constexpr std::uint8_t XmsNotImplemented = 0x80;  // also: no driver installed
constexpr std::uint8_t XmsAllMemoryAllocated = 0xA0;
constexpr std::uint8_t XmsAllHandlesUsed = 0xA1;
constexpr std::uint8_t XmsInvalidHandle = 0xA2;
constexpr std::uint8_t XmsInvalidSourceHandle = 0xA3;
constexpr std::uint8_t XmsInvalidSourceOffset = 0xA4;
constexpr std::uint8_t XmsInvalidDestHandle = 0xA5;
constexpr std::uint8_t XmsInvalidDestOffset = 0xA6;
constexpr std::uint8_t XmsInvalidLength = 0xA7;
constexpr std::uint8_t XmsBlockNotLocked = 0xAA;
constexpr std::uint8_t XmsBlockLocked = 0xAB;
constexpr std::uint8_t XmsLockCountOverflow = 0xAC;

#pragma pack(push, 1)
/// The move record of function 0Bh, laid out as the driver reads it. A handle
/// of 0 means that its offset addresses conventional memory: on this host,
/// bytes counted from the conventional pointer passed with the call.
struct XmsMoveRecord {
  std::uint32_t Length;        // bytes to move; must be even
  std::uint16_t SourceHandle;
  std::uint32_t SourceOffset;
  std::uint16_t DestHandle;
  std::uint32_t DestOffset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMoveRecord) == 16, "the move record is 16 bytes");

class XmsDriver {
 public:
  /// A driver managing capacityKb KB of extended memory with handleCount handles.
  explicit XmsDriver(std::uint16_t capacityKb = 1536, std::uint16_t handleCount = 32);
  XmsDriver(const XmsDriver&) = delete;
  XmsDriver& operator=(const XmsDriver&) = delete;

  /// Function 08h: AX = the largest free block in KB (0 with BL = A0h when
  /// none is free); totalFreeKb (DX) = all free KB.
  std::uint16_t QueryFreeMemory(std::uint16_t& totalFreeKb, std::uint8_t& bl) const;
  /// Function 09h: allocates a block of kb KB; AX = 1 and the handle (DX).
  std::uint16_t AllocateBlock(std::uint16_t kb, std::uint16_t& handle, std::uint8_t& bl);
  /// Function 0Ah: frees a block; ABh while it is locked.
  std::uint16_t FreeBlock(std::uint16_t handle, std::uint8_t& bl);
  /// Function 0Bh: moves record.Length bytes as the record says.
  /// REQUIRES: conventional addresses the memory that handle-0 offsets count
  /// from, and covers them (it may be null when no handle is 0).
  std::uint16_t MoveBlock(const XmsMoveRecord& record, void* conventional, std::uint8_t& bl);
  /// Function 0Ch: locks a block and gives where its bytes lie (DX:BX, the
  /// linear address; on this host the host address). Locks count per
  /// handle, up to 255; ACh beyond that.
  std::uint16_t LockBlock(std::uint16_t handle, std::uint8_t*& address, std::uint8_t& bl);
  /// Function 0Dh: takes back one lock of a block; AAh when it has none.
  std::uint16_t UnlockBlock(std::uint16_t handle, std::uint8_t& bl);
  /// Function 0Fh: resizes a block to kb KB, keeping its contents up to the
  /// smaller size; ABh while it is locked, since a locked block stays where
  /// it is and as large as it is.
  std::uint16_t ReallocateBlock(std::uint16_t handle, std::uint16_t kb, std::uint8_t& bl);

  /// KB a handle's block holds (0 for an unknown handle); for tests.
  std::uint16_t BlockKb(std::uint16_t handle) const;
  /// Locks a handle's block holds (0 for an unknown handle); for tests.
  std::uint8_t LockCount(std::uint16_t handle) const;
  /// Number of handles in use.
  std::uint16_t OpenHandles() const;

 private:
  // A block reserves address space for the whole capacity when allocated, so
  // that it can grow in place; the host gives it memory only where it is
  // written, and takes back what a shrink or a free gives up.
  class Region {
   public:
    Region() = default;
    ~Region() { Release(); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    Region& operator=(Region&& other) noexcept;
    /// Reserves room for bytes; false when the host has no address space.
    bool Reserve(std::size_t bytes);
    /// Makes size bytes valid, those beyond the old size zero.
    void Resize(std::size_t size);
    std::uint8_t* Data() const { return base_; }
    std::size_t Size() const { return size_; }

   private:
    void Release();
    std::uint8_t* base_ = nullptr;
    std::size_t reserved_ = 0;
    std::size_t size_ = 0;
    std::size_t written_ = 0;  // bytes from the start that may be non-zero
  };
  struct Block {
    bool used = false;
    std::uint8_t locks = 0;
    std::uint16_t kb = 0;
    Region data;
  };
  Block* Find(std::uint16_t handle);
  const Block* Find(std::uint16_t handle) const;

  std::uint16_t capacityKb_;
  std::uint32_t allocatedKb_ = 0;
  std::vector<Block> handles_;  // index = handle - 1
};

}  // namespace unitdocs
