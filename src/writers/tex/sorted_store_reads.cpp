#include "writers/tex/sorted_store_reads.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "storage/chain_stream.h"
#include "storage/file_stream.h"
#include "storage/paged_stream.h"
#include "storage/temp_storage.h"
#include "writers/txt/topic_list.h"

namespace unitdocs {

namespace {
// A group's buffer while the records are copied: at most the size of a
// disk stream's own buffer, so that each one goes to the file in one
// write, and at least a size that keeps those writes few...
constexpr std::uint32_t kMostGroupBuffer = 64 * 1024;
constexpr std::uint32_t kLeastGroupBuffer = 16 * 1024;
// ...with the buffers of all groups together no larger than one group.
// The groups number about this many at most, each a read of its own (the
// group read last is held while its records are written, so more groups
// take less memory then)...
constexpr std::int64_t kMostGroups = 64;
// ...and hold at least this much, so that a small store is one or two reads.
constexpr std::int64_t kLeastGroup = 512 * 1024;
// The store is read in pieces of this size; a longer record stays where it is.
constexpr std::uint32_t kWindow = 128 * 1024;
// Fewer records than this on disk are read from the store as they come:
// the scratch file would cost more than it saves.
constexpr std::size_t kLeastRecords = 32;
// Records of at most this many bytes in all are copied to memory instead of
// a scratch file: no more than one group takes there when it is read back.
constexpr std::int64_t kMostInMemory = kLeastGroup;
}  // namespace

SortedStoreReads::SortedStoreReads(PagedStream& store, const TopicList& topics, TempStorage& storage)
    : store_(store), topics_(topics), storage_(storage) {
  if (store.Status() != StreamOk) return;
  const std::int64_t size = store.GetSize();
  auto inFile = [](Stream* part) { return dynamic_cast<BufferedFileStream*>(part) != nullptr; };
  Stream* base = store.Base();
  if (auto* chain = dynamic_cast<ChainStream*>(base)) {
    const std::size_t parts = chain->PartCount();
    for (std::size_t i = 0; i < parts; ++i)
      if (inFile(chain->Part(i))) diskParts_.push_back({chain->PartStart(i), i + 1 < parts ? chain->PartStart(i + 1) : size});
  } else if (inFile(base)) {
    diskParts_.push_back({0, size});
  }
  std::int64_t bytes = 0;
  for (const Part& part : diskParts_) bytes += std::max<std::int64_t>(part.End - part.Begin, 0);
  groupLimit_ = std::max(kLeastGroup, (bytes + kMostGroups - 1) / kMostGroups);
}

SortedStoreReads::~SortedStoreReads() = default;

bool SortedStoreReads::OnDisk(std::int64_t offset, std::uint32_t length) const {
  for (const Part& part : diskParts_)
    if (part.Begin <= offset && offset + length <= part.End) return true;
  return false;
}

void SortedStoreReads::Plan(std::size_t number, std::int64_t offset, std::uint32_t length) {
  // Where a copy starts is kept in 32 bits.
  if (length == 0 || length > kWindow || total_ + length >= std::int64_t{UINT32_MAX} || !OnDisk(offset, length)) return;
  if (placed_.empty()) placed_.resize(static_cast<std::size_t>(topics_.Count()));
  if (number >= placed_.size()) return;
  if (groupStart_.empty() || total_ + length > groupStart_.back() + groupLimit_) groupStart_.push_back(total_);
  placed_[number] = static_cast<std::uint32_t>(groupStart_.size());
  total_ += length;
  ++records_;
}

void SortedStoreReads::Abandon() {
  staged_ = false;
  inMemory_ = false;
  scratch_.reset();
  buffers_.reset();
  group_.reset();
  placed_.clear();
  placed_.shrink_to_fit();
}

void SortedStoreReads::Prepare() {
  if (groupStart_.empty()) return;
  if (records_ < kLeastRecords) {
    Abandon();
    return;
  }
  if (total_ <= kMostInMemory) {
    // One group in memory: the records go straight to where they are taken from.
    group_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(total_)]);
    inMemory_ = true;
    if (!group_ || !CopyRecords()) {
      Abandon();
      return;
    }
    staged_ = true;
    return;
  }
  if (storage_.TempDiskFree() < total_) {
    Abandon();
    return;
  }
  const std::size_t groups = groupStart_.size();
  groupStart_.push_back(total_);
  // A file of its own, whatever the store's order: the copies are read back in large pieces.
  scratch_ = storage_.OpenTempStream(0, total_, {StorageDisk, StorageNone, StorageNone, StorageNone});
  groupBuffer_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      groupLimit_ / static_cast<std::int64_t>(groups), kLeastGroupBuffer, kMostGroupBuffer));
  buffers_.reset(new (std::nothrow) std::uint8_t[groups * groupBuffer_]);
  if (!scratch_ || scratch_->Status() != StreamOk || !buffers_) {
    Abandon();
    return;
  }
  held_.assign(groups, 0);
  written_.assign(groups, 0);
  const bool copied = CopyRecords();
  buffers_.reset();
  held_ = {};
  written_ = {};
  std::int64_t largest = 0;
  for (std::size_t group = 0; group < groups; ++group)
    largest = std::max(largest, groupStart_[group + 1] - groupStart_[group]);
  if (copied) group_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(largest)]);
  if (!copied || !group_) {
    Abandon();
    return;
  }
  staged_ = true;
}

bool SortedStoreReads::CopyRecords() {
  std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[kWindow]);
  if (!window) return false;
  const std::int64_t size = store_.GetSize();
  std::int64_t windowBegin = 0, windowEnd = 0;
  std::int64_t offset = 0;
  std::int64_t copied = 0;  // in memory
  const auto count = static_cast<std::size_t>(topics_.Count());
  // The records in closing order lie one after another in the store: the
  // store is read through once, a window at a time.
  for (std::size_t number = 0; number < count && number < placed_.size(); ++number) {
    offset = number == 0 ? topics_.OffsetOf(0) : topics_.OffsetAfter(number, offset);
    std::uint32_t& place = placed_[number];
    if (place == 0) continue;
    const std::uint32_t length = topics_.Made(number)->Length;
    if (offset < windowBegin || offset + length > windowEnd) {
      const std::int64_t n = std::min<std::int64_t>(kWindow, size - offset);
      if (n < length) return false;
      store_.Seek(offset);
      store_.Read(window.get(), static_cast<std::size_t>(n));
      if (store_.Status() != StreamOk) return false;
      windowBegin = offset;
      windowEnd = offset + n;
    }
    const std::uint8_t* from = window.get() + (offset - windowBegin);
    if (inMemory_) {
      place = static_cast<std::uint32_t>(copied + 1);
      std::memcpy(group_.get() + copied, from, length);
      copied += length;
      continue;
    }
    const std::size_t group = place - 1;
    place = static_cast<std::uint32_t>(groupStart_[group] + written_[group] + held_[group] + 1);
    for (std::uint32_t left = length; left > 0;) {
      if (held_[group] == groupBuffer_) {
        WriteOut(group);
        if (scratch_->Status() != StreamOk) return false;
      }
      const std::uint32_t n = std::min(left, groupBuffer_ - held_[group]);
      std::memcpy(buffers_.get() + group * groupBuffer_ + held_[group], from, n);
      held_[group] += n;
      from += n;
      left -= n;
    }
  }
  if (inMemory_) return copied == total_;
  for (std::size_t group = 0; group < held_.size(); ++group) WriteOut(group);
  scratch_->Flush();
  return scratch_->Status() == StreamOk;
}

std::int64_t SortedStoreReads::FileStart(std::size_t group) const { return total_ - groupStart_[group + 1]; }

void SortedStoreReads::WriteOut(std::size_t group) {
  if (held_[group] == 0) return;
  scratch_->Seek(FileStart(group) + written_[group]);
  scratch_->Write(buffers_.get() + group * groupBuffer_, held_[group]);
  written_[group] += held_[group];
  held_[group] = 0;
}

std::string_view SortedStoreReads::Take(std::size_t number) {
  if (!staged_ || number >= placed_.size() || placed_[number] == 0) return {};
  const std::int64_t at = std::int64_t{placed_[number]} - 1;
  if (inMemory_) return {reinterpret_cast<const char*>(group_.get()) + at, topics_.Made(number)->Length};
  // Records are taken in the planned order, which is the order of the groups.
  std::size_t group = loaded_ < groupStart_.size() - 1 ? loaded_ : 0;
  if (at < groupStart_[group] || at >= groupStart_[group + 1])
    group = static_cast<std::size_t>(std::upper_bound(groupStart_.begin(), groupStart_.end() - 1, at) - groupStart_.begin()) - 1;
  if (group != loaded_) {
    loaded_ = group;
    scratch_->Seek(FileStart(group));
    scratch_->Read(group_.get(), static_cast<std::size_t>(groupStart_[group + 1] - groupStart_[group]));
    // The records of a group that cannot be read back come from the store.
    loadFailed_ = scratch_->Status() != StreamOk;
    if (loadFailed_) {
      scratch_->Reset();
    } else {
      // The group ends the file: its room goes back to the disk before its
      // records go to the help file, which may lie on the same disk.
      scratch_->Seek(FileStart(group));
      scratch_->Truncate();
      if (scratch_->Status() != StreamOk) scratch_->Reset();
    }
  }
  if (loadFailed_) return {};
  return {reinterpret_cast<const char*>(group_.get()) + (at - groupStart_[group]), topics_.Made(number)->Length};
}

}  // namespace unitdocs
