#include "storage/temp_storage.h"

#include "platform/temp_files.h"
#include "storage/disk_temp_stream.h"
#include "storage/fill_stream.h"

namespace unitdocs {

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
    case StorageDisk:
      if (TempDiskFree() >= maxSize) return DiskTempStream::Create(tempList_, 2048, initSize, maxSize, &disks_);
      return nullptr;
    default:
      return nullptr;
  }
}

std::unique_ptr<Stream> TempStorage::OpenTempStream(std::int64_t initSize, std::int64_t maxSize,
                                                    const StorageOrder& order) {
  FillStream zeros(0);
  for (std::uint8_t kind : order) {
    std::unique_ptr<Stream> s = TryKind(kind, initSize, maxSize);
    if (s == nullptr || s->Status() != StreamOk) continue;
    s->CopyFrom(zeros, initSize);
    s->Seek(0);
    if (s->Status() == StreamOk) return s;
  }
  return nullptr;
}

}  // namespace unitdocs
