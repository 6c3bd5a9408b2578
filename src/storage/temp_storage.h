#pragma once
// The run's temporary storage: the memory managers, the temporary
// directories, the storage orders, and the spill strategy that makes a
// temporary stream of the first kind in an order that can take a page.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ems_manager.h"
#include "platform/xms_driver.h"
#include "storage/disk_temp_stream.h"
#include "storage/ems_stream.h"
#include "storage/memory_stream.h"
#include "storage/stream.h"
#include "storage/xms_stream.h"

namespace unitdocs {

// StorageKind codes.
constexpr std::uint8_t StorageNone = 0;
constexpr std::uint8_t StorageMemory = 1;
constexpr std::uint8_t StorageEms = 2;
constexpr std::uint8_t StorageXms = 3;
constexpr std::uint8_t StorageDisk = 4;

/// Storage kinds tried from the first to the fourth; StorageNone stands for nothing.
using StorageOrder = std::array<std::uint8_t, 4>;

/// Makes a temporary stream of status 0 positioned at 0 holding initSize zero
/// bytes, able to take maxSize, from the first kind of order that can; null
/// when none can.
using TempStrategy = std::function<std::unique_ptr<Stream>(
    std::int64_t initSize, std::int64_t maxSize, const StorageOrder& order)>;

/// What a run (or a test) gives its temporary storage.
struct TempStorageConfig {
  // Both managers hold what they are given in the host's memory, so their
  // sizes bound how much topic text stays resident: text beyond them goes to
  // the temporary files, whose pages the host keeps in its cache rather than
  // in the process. Small enough that a run of any size stays within 8 MB
  // and 150 bytes a topic; large enough that a folder of a couple of hundred
  // units keeps its text in memory, as spilling costs the creation and the
  // deletion of a file. EMS is the larger: it is tried first, and is
  // cheaper to reach.
  bool EmsInstalled = true;
  std::uint16_t EmsPages = 128;  // 2 MB
  std::uint8_t EmsVersion = 0x40;
  bool XmsInstalled = true;
  std::uint16_t XmsKb = 1536;  // 1.5 MB
  /// ";"-separated temporary directories; when unset, the host's list
  /// (TEMP, else TMPDIR, else the current directory).
  std::optional<std::string> TempList;
  /// Conventional memory that memory streams may hold at once; negative for
  /// no limit but the host's.
  std::int64_t MemoryBytes = -1;
};

class TempStorage {
 public:
  explicit TempStorage(const TempStorageConfig& config = TempStorageConfig());
  /// REQUIRES: every stream made from this storage is gone.
  ~TempStorage();
  TempStorage(const TempStorage&) = delete;
  TempStorage& operator=(const TempStorage&) = delete;

  /// The spill strategy: for each kind of order in turn, a stream is tried
  /// when that kind can hold maxSize bytes now (a memory stream only when
  /// maxSize is below 65,536, with exactly that capacity); the first that
  /// takes initSize zero bytes is returned at position 0. Null when none does.
  std::unique_ptr<Stream> OpenTempStream(std::int64_t initSize, std::int64_t maxSize,
                                         const StorageOrder& order);
  /// OpenTempStream bound to this storage, for PagedStream.
  /// REQUIRES: this storage outlives the strategy's users.
  TempStrategy Strategy();

  std::int64_t EmsFreeBytes() { return ems_.EmsFreeBytes(); }
  std::int64_t XmsFreeBytes() { return xms_.XmsFreeBytes(); }
  std::int64_t TempDiskFree() const;

  /// Makes BufferOrder disk first (the /L option): a copy of DiskFirstOrder.
  void SetLinkBufferOnDisk() { BufferOrder = DiskFirstOrder; }

  /// Memory, EMS, XMS, disk: the text of the topic being written.
  StorageOrder FastOrder{StorageMemory, StorageEms, StorageXms, StorageDisk};
  /// EMS, XMS, disk: the store of all topic text; never conventional memory
  /// unless SetLinkBufferOnDisk has made it DiskFirstOrder.
  StorageOrder BufferOrder{StorageEms, StorageXms, StorageDisk, StorageNone};
  const StorageOrder DiskFirstOrder{StorageDisk, StorageEms, StorageXms, StorageMemory};

  EmsManager* Ems() const { return emsManager_.get(); }  // null when not installed
  XmsDriver* Xms() const { return xmsDriver_.get(); }    // null when not installed
  EmsAccess& EmsAccessor() { return ems_; }
  XmsAccess& XmsAccessor() { return xms_; }
  MemoryBudget& Memory() { return memory_; }
  const std::string& TempList() const { return tempList_; }

  /// Deletes the files of the disk streams made here now, rather than when
  /// the streams go; the streams fail from then on.
  void RemoveTemporaryFiles() { disks_.RemoveFiles(); }

  /// Why the temporary store could not take more: the temporary directory
  /// and the host's error number. Set when OpenTempStream found no kind of
  /// storage for an order that holds the disk; Error 0 while none failed.
  using Failure = TempDirFailure;
  const Failure& StoreFailure() const { return storeFailure_; }
  /// The last failed write or access of a temporary file once it was made
  /// (a refusal that a new piece of storage made good is noted too).
  const Failure& IoFailure() const { return ioFailure_; }

 private:
  std::unique_ptr<Stream> TryKind(std::uint8_t kind, std::int64_t initSize, std::int64_t maxSize);
  /// Notes in diskFailure_ why no temporary directory has needed bytes free.
  void NoteDiskShortage(std::int64_t needed);

  std::unique_ptr<EmsManager> emsManager_;
  std::unique_ptr<XmsDriver> xmsDriver_;
  EmsAccess ems_;
  XmsAccess xms_;
  MemoryBudget memory_;
  std::string tempList_;
  DiskStreamSet disks_;
  Failure diskFailure_;   // the disk's last refusal
  Failure storeFailure_;
  Failure ioFailure_;
};

}  // namespace unitdocs
