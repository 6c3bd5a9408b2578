#include "storage/temp_storage.h"

#include <cerrno>

#include "platform/temp_files.h"
#include "storage/disk_temp_stream.h"
#include "storage/fill_stream.h"

namespace unitdocs {

namespace {
// A temporary file is written and read in pieces of this size: the store of
// every topic's text goes to disk with /L or once EMS and XMS are full, and a
// 2 KB buffer cost a system call for every 2 KB written or read back.
constexpr std::size_t kDiskBufferSize = 64 * 1024;
}  // namespace

TempStorage::TempStorage(const TempStorageConfig& config)
    : emsManager_(config.EmsInstalled ? std::make_unique<EmsManager>(config.EmsPages, config.EmsVersion)
                                      : nullptr),
      xmsDriver_(config.XmsInstalled ? std::make_unique<XmsDriver>(config.XmsKb) : nullptr),
      ems_(emsManager_.get()),
      xms_(xmsDriver_.get()),
      memory_(config.MemoryBytes),
      tempList_(config.TempList ? *config.TempList : HostTempList()) {}

TempStorage::~TempStorage() = default;

std::int64_t TempStorage::TempDiskFree() const { return unitdocs::TempDiskFree(tempList_); }

TempStrategy TempStorage::Strategy() {
  return [this](std::int64_t initSize, std::int64_t maxSize, const StorageOrder& order) {
    return OpenTempStream(initSize, maxSize, order);
  };
}

std::unique_ptr<Stream> TempStorage::TryKind(std::uint8_t kind, std::int64_t initSize,
                                             std::int64_t maxSize) {
  switch (kind) {
    case StorageMemory:
      if (maxSize >= 0 && maxSize < 65536) {
        return MemoryStream::Create(static_cast<std::uint16_t>(maxSize), &memory_);
      }
      return nullptr;
    case StorageEms:
      if (EmsFreeBytes() >= maxSize) return std::make_unique<EmsStream>(ems_, initSize, maxSize);
      return nullptr;
    case StorageXms:
      if (XmsFreeBytes() >= maxSize) return std::make_unique<XmsStream>(xms_, initSize, maxSize);
      return nullptr;
    case StorageDisk: {
      if (TempDiskFree() < maxSize) {
        NoteDiskShortage(maxSize);
        return nullptr;
      }
      std::unique_ptr<DiskTempStream> s = DiskTempStream::Create(tempList_, kDiskBufferSize, initSize, maxSize, &disks_);
      if (s && s->Status() != StreamOk) {
        diskFailure_.Directory = s->Directory();
        diskFailure_.Error = s->ErrorInfo();
      }
      if (s) s->ReportFailuresTo(&ioFailure_);
      return s;
    }
    default:
      return nullptr;
  }
}

void TempStorage::NoteDiskShortage(std::int64_t needed) {
  // The first directory that cannot tell its free space, or else the one
  // with the most, names the shortage.
  std::string list = tempList_;
  diskFailure_ = Failure();
  std::int64_t best = -1;
  for (bool more = true; more;) {
    more = list.find(';') != std::string::npos;
    std::string directory = NextTempDir(list);
    int error = 0;
    std::int64_t free = FileSystemFreeBytes(directory, &error);
    if (free < 0) {
      diskFailure_ = {directory, error};
      return;
    }
    if (free > best) {
      best = free;
      diskFailure_ = {directory, free < needed ? ENOSPC : 0};
    }
  }
}

std::unique_ptr<Stream> TempStorage::OpenTempStream(std::int64_t initSize, std::int64_t maxSize,
                                                    const StorageOrder& order) {
  FillStream zeros(0);
  bool disk = false;
  diskFailure_ = Failure();
  for (std::uint8_t kind : order) {
    disk = disk || kind == StorageDisk;
    std::unique_ptr<Stream> s = TryKind(kind, initSize, maxSize);
    if (s == nullptr || s->Status() != StreamOk) continue;
    s->CopyFrom(zeros, initSize);
    s->Seek(0);
    if (s->Status() == StreamOk) return s;
  }
  if (disk && storeFailure_.Error == 0 && diskFailure_.Error != 0) storeFailure_ = diskFailure_;
  return nullptr;
}

}  // namespace unitdocs
