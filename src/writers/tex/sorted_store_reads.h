#pragma once
// Stored topic text taken in another order than it was stored. From EMS,
// XMS or memory any order costs about the same; from a temporary file on
// disk every topic taken out of order is a call into the system of its own,
// and the sorted order of a large set jumps through the whole file at every
// topic. So the topics that lie on disk are first copied, in one pass
// through the store in the order they lie there, into a scratch file in
// groups by the order they will be taken in; each group then comes back in
// one read. A store of at most one group's size is copied to memory instead.
//
// The scratch file holds the groups from the last to the first, and each
// one is cut off the file's end once it is read: it holds only text that
// the help file has yet to receive, so that the two together never need
// more disk than the help file alone will at its end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace unitdocs {

class PagedStream;
class Stream;
class TempStorage;
class TopicList;

class SortedStoreReads {
 public:
  /// Reads of the records of topics, whose bytes lie in store; a scratch
  /// file comes from storage. REQUIRES: all three outlive this.
  SortedStoreReads(PagedStream& store, const TopicList& topics, TempStorage& storage);
  ~SortedStoreReads();
  SortedStoreReads(const SortedStoreReads&) = delete;
  SortedStoreReads& operator=(const SortedStoreReads&) = delete;

  /// True when some of the store lies in temporary files: only then is a
  /// plan worth its cost.
  bool Worthwhile() const { return !diskParts_.empty(); }

  /// Notes that the record numbered number (in closing order), whose length
  /// bytes are at offset in the store, is taken next. A record is planned
  /// at most once.
  void Plan(std::size_t number, std::int64_t offset, std::uint32_t length);
  /// Copies the planned records that lie on disk to the scratch file. When
  /// that cannot be done (no room on disk or in memory, a failed read or
  /// write), every record is left to be read from the store.
  void Prepare();
  /// The bytes of the record numbered number when they were copied, for the
  /// records taken in the planned order; empty when the caller is to read
  /// them from the store. The view holds until the next call.
  std::string_view Take(std::size_t number);

  /// Bytes copied to the scratch file by Prepare (0 when nothing was).
  std::int64_t StagedBytes() const { return staged_ ? total_ : 0; }

 private:
  bool OnDisk(std::int64_t offset, std::uint32_t length) const;
  /// Gives up the copies: every record is read from the store.
  void Abandon();
  /// Copies the records of the plan into the groups' buffers, writing each
  /// buffer out when it is full; false when the store or the scratch file failed.
  bool CopyRecords();
  void WriteOut(std::size_t group);
  /// Where group lies in the scratch file: after the later groups.
  std::int64_t FileStart(std::size_t group) const;

  PagedStream& store_;
  const TopicList& topics_;
  TempStorage& storage_;
  struct Part {
    std::int64_t Begin, End;
  };
  std::vector<Part> diskParts_;  // the stretches of the store that lie in files
  std::int64_t groupLimit_ = 0;  // the bytes of one group at most
  // By record number, 0 for a record left in the store; else, until the
  // records are copied, the record's group plus 1, and after, where it
  // starts among the copies plus 1 (in the order they are taken, or in
  // group_ when they are in memory).
  std::vector<std::uint32_t> placed_;
  std::vector<std::int64_t> groupStart_;   // among the copies in taking order, and one past the last group
  std::int64_t total_ = 0;
  std::size_t records_ = 0;  // planned to be copied
  bool staged_ = false;
  bool inMemory_ = false;  // the copies are all in group_, with no scratch file
  std::unique_ptr<Stream> scratch_;
  // While the records are copied: one buffer per group and what it holds.
  std::unique_ptr<std::uint8_t[]> buffers_;
  std::uint32_t groupBuffer_ = 0;  // the bytes of each
  std::vector<std::uint32_t> held_;
  std::vector<std::int64_t> written_;
  // While they are taken: the group read last.
  std::unique_ptr<std::uint8_t[]> group_;
  std::size_t loaded_ = ~std::size_t{0};
  bool loadFailed_ = false;
};

}  // namespace unitdocs
