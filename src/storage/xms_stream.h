#pragma once
// Temporary storage in extended memory (XMS), through an XMS driver's
// functions, with byte-exact transfers at any offset and length.

#include <cstdint>

#include "platform/xms_driver.h"
#include "storage/stream.h"

namespace unitdocs {

/// The run's access to the XMS driver: whether one answered, and the error
/// code of the last driver call (0 for success, 80h when no driver is
/// installed).
class XmsAccess {
 public:
  /// REQUIRES: driver (null when none is installed) outlives this object
  /// and every stream made from it.
  explicit XmsAccess(XmsDriver* driver) : driver_(driver) {}
  XmsAccess(const XmsAccess&) = delete;
  XmsAccess& operator=(const XmsAccess&) = delete;

  /// Asks for the driver unless it has already answered.
  void XmsInit();
  bool XmsPresent() const { return present_; }
  std::uint8_t XmsError() const { return error_; }
  /// 1,024 × the largest free block in KB; 0 when there is no driver or the
  /// query reports an error.
  std::int64_t XmsFreeBytes();

  // Driver calls; each clears XmsError first (reallocation, lock and unlock
  // only set it) and stores the driver's code there when the call fails.
  // True on success.
  bool AllocateBlock(std::uint16_t kb, std::uint16_t& handle);
  bool FreeBlock(std::uint16_t handle);
  bool MoveBlock(const XmsMoveRecord& record, void* conventional);
  bool ReallocateBlock(std::uint16_t handle, std::uint16_t kb);
  bool LockBlock(std::uint16_t handle, std::uint8_t*& address);
  bool UnlockBlock(std::uint16_t handle);

  /// Moves count bytes from offset of the block into buffer, or from buffer
  /// to the block: any offset, any length. Stops at the first call that
  /// fails; true when all went.
  bool XmsReadBytes(std::uint16_t handle, std::uint32_t offset, void* buffer, std::uint32_t count);
  bool XmsWriteBytes(std::uint16_t handle, std::uint32_t offset, const void* buffer,
                     std::uint32_t count);

 private:
  template <class Call>
  bool Invoke(Call call);
  template <class Call>
  bool InvokeKeepingError(Call call);
  XmsDriver* driver_;
  bool present_ = false;
  std::uint8_t error_ = 0;
};

class XmsStream : public Stream {
 public:
  /// Reserves a block for maxSize bytes (at most what is free) once, then
  /// shrinks it to minSize (at least 1 KB); StreamInitError with the driver's
  /// code when either step fails.
  XmsStream(XmsAccess& xms, std::int64_t minSize, std::int64_t maxSize);
  /// Unlocks and frees the block.
  ~XmsStream() override;

  std::int64_t GetPos() override { return position_; }
  std::int64_t GetSize() override { return size_; }
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  /// Size := Position; the block shrinks 1 KB at a time while it holds more
  /// than one KB beyond the data.
  void Truncate() override;
  /// Grows the block 1 KB at a time until the data fits; StreamWriteError with
  /// the driver's code, nothing written, when the driver refuses.
  void Write(const void* buffer, std::size_t count) override;
  /// The bytes where the block lies, locked by the first view and held so
  /// until the block must be resized or freed: a write that grows it, a
  /// truncate that shrinks it, or the end of the stream. Null when the
  /// driver refuses the lock.
  const std::uint8_t* View(std::int64_t position, std::size_t count) override;

  std::uint16_t Handle() const { return handle_; }
  std::uint16_t BlockKb() const { return blockKb_; }

 private:
  // Gives back the lock a view took, so that the block may be resized or
  // freed.
  void Unlock();
  // Resizes the block to kb KB; false with the driver's code in XmsError.
  bool Resize(std::uint16_t kb);
  XmsAccess& xms_;
  std::uint16_t handle_ = 0;
  std::uint16_t blockKb_ = 0;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  std::uint8_t* locked_ = nullptr;  // the block's bytes while this stream holds a lock
};

}  // namespace unitdocs
