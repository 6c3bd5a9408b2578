/*
 * Checks that records taken in a shuffled order come back byte for byte from their copies, or
 * empty where the caller must read the store. Each test fills a paged store over temporary
 * storage, where the EMS pages allowed decide how much lies on disk, and keeps every record's
 * bytes for comparison. All but the in-memory test then plan each record, prepare once and take
 * the records in the planned order, which is the order the copies are grouped by. File counts and
 * directory sizes show whether a scratch file holds the copies.
 */
#include "writers/tex/sorted_store_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/chain_stream.h"
#include "storage/disk_temp_stream.h"
#include "storage/paged_stream.h"
#include "storage/temp_storage.h"
#include "storage/test_scratch_dir.h"
#include "writers/txt/topic_list.h"

namespace unitdocs {
namespace {

// A record's number is its index in both topics and records, so Fill must be the only one to add
// to either. The storage, store and reads are locals of each test and are gone before dir is.
class SortedStoreReadsTest : public ::testing::Test {
 protected:
  /// Temporary files in the scratch directory; EMS of emsPages pages (none for 0), no XMS.
  TempStorageConfig Config(std::uint16_t emsPages) {
    TempStorageConfig config;
    config.TempList = dir.Path();
    config.EmsInstalled = emsPages != 0;
    config.EmsPages = emsPages;
    config.XmsInstalled = false;
    return config;
  }
  /// Appends records of the given lengths to store, each of its own bytes.
  void Fill(PagedStream& store, const std::vector<std::uint32_t>& lengths) {
    for (std::uint32_t length : lengths) {
      std::string bytes(length, static_cast<char>('a' + records.size() % 26));
      // A digit at every 97th byte makes records with the same letter differ, and shows a shift
      // within a record: record 27 is all 'b' but for '7' at byte 0, '4' at byte 97 and so on.
      for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = static_cast<char>('0' + (records.size() + i) % 10);
      // The position is taken before the write, so it is the offset where the record starts.
      TopicRecord* record = topics.New(store.GetPos());
      record->Topic = static_cast<std::int32_t>(records.size());
      record->Length = length;
      store.Write(bytes.data(), bytes.size());
      records.push_back(bytes);
    }
    ASSERT_EQ(store.Status(), StreamOk);
  }
  /// Plans every record, in a shuffled order, and returns that order.
  std::vector<std::size_t> PlanShuffled(SortedStoreReads& reads) {
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The fixed seed repeats the same order on every run with the same library.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::size_t number : order) reads.Plan(number, topics.OffsetOf(number), topics.Made(number)->Length);
    return order;
  }
  /// Lengths that vary from 1 to 900 bytes, count of them.
  static std::vector<std::uint32_t> Varied(std::size_t count) {
    std::vector<std::uint32_t> lengths;
    // 37 and 900 share no factor, so any 900 lengths in a row are 1 to 900 once each, 450.5 on
    // average; record 1 gets 38 and record 25 gets 26.
    for (std::size_t i = 0; i < count; ++i) lengths.push_back(static_cast<std::uint32_t>(i * 37 % 900 + 1));
    return lengths;
  }

  ScratchDir dir;
  TopicList topics;
  std::vector<std::string> records;
};

TEST_F(SortedStoreReadsTest, RecordsOnDiskComeBackFromTheScratchFileInTheOrderTaken) {
  TempStorage storage(Config(0));
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  std::vector<std::uint32_t> lengths = Varied(11000);  // about 5 MB: more than is copied to memory
  lengths[1500] = 300 * 1024;                           // longer than a read of the store
  Fill(store, lengths);
  SortedStoreReads reads(store, topics, storage);
  ASSERT_TRUE(reads.Worthwhile());
  std::vector<std::size_t> order = PlanShuffled(reads);
  // Counted after the store is filled, so that one more file can only come from Prepare.
  const int filesBefore = dir.FileCount();
  reads.Prepare();
  EXPECT_EQ(dir.FileCount(), filesBefore + 1) << "a scratch file";
  EXPECT_EQ(reads.StagedBytes(), store.GetSize() - lengths[1500]);
  for (std::size_t number : order) {
    // The view ends with the next Take, so each record is compared before another is taken.
    const std::string_view taken = reads.Take(number);
    if (number == 1500) {
      EXPECT_TRUE(taken.empty()) << "a record longer than a read stays in the store";
    } else {
      ASSERT_EQ(taken, records[number]) << "record " << number;
    }
  }
}

// The help file may lie on the temporary directory's disk: the scratch file
// gives each group's room back as it is read, and so never holds more than
// the records still to be taken, which the help file has yet to receive.
TEST_F(SortedStoreReadsTest, TheScratchFileHoldsOnlyTheRecordsStillToBeTaken) {
  TempStorage storage(Config(0));
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  Fill(store, Varied(11000));
  // Bytes still buffered in the store would otherwise reach its file after the measurement and be
  // counted as the scratch file's.
  store.Flush();
  auto bytesInDir = [this] {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) bytes += entry.file_size();
    return static_cast<std::int64_t>(bytes);
  };
  const std::int64_t storeBytes = bytesInDir();
  SortedStoreReads reads(store, topics, storage);
  std::vector<std::size_t> order = PlanShuffled(reads);
  reads.Prepare();
  ASSERT_EQ(dir.FileCount(), 2) << "the store and a scratch file";
  std::int64_t left = reads.StagedBytes();
  ASSERT_EQ(bytesInDir() - storeBytes, left);
  for (std::size_t number : order) {
    ASSERT_EQ(reads.Take(number), records[number]) << "record " << number;
    left -= static_cast<std::int64_t>(records[number].size());
    // A group leaves the file when its first record is taken, so the file is usually smaller than
    // what is left, and equal to it only after a group's last record.
    ASSERT_LE(bytesInDir() - storeBytes, left) << "after record " << number;
  }
  EXPECT_EQ(bytesInDir(), storeBytes);
}

TEST_F(SortedStoreReadsTest, AFewRecordsOnDiskAreCopiedToMemory) {
  TempStorage storage(Config(0));
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  Fill(store, Varied(1000));  // about 450 KB
  SortedStoreReads reads(store, topics, storage);
  std::vector<std::size_t> order = PlanShuffled(reads);
  const int filesBefore = dir.FileCount();
  reads.Prepare();
  EXPECT_EQ(dir.FileCount(), filesBefore) << "no scratch file";
  // Copies held in memory count as staged too.
  EXPECT_EQ(reads.StagedBytes(), store.GetSize());
  for (std::size_t number : order) ASSERT_EQ(reads.Take(number), records[number]) << "record " << number;
}

TEST_F(SortedStoreReadsTest, OnlyTheRecordsThatLieOnDiskAreCopied) {
  TempStorage storage(Config(4));  // a few pieces in EMS before the disk
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  Fill(store, Varied(600));
  // Where the disk begins: the start of the first piece in a file.
  auto* chain = dynamic_cast<ChainStream*>(store.Base());
  ASSERT_NE(chain, nullptr);
  std::int64_t diskStart = -1;
  for (std::size_t i = 0; i < chain->PartCount() && diskStart < 0; ++i)
    if (dynamic_cast<DiskTempStream*>(chain->Part(i)) != nullptr) diskStart = chain->PartStart(i);
  // Fails both when no piece lies in a file (-1) and when the first piece does (0).
  ASSERT_GT(diskStart, 0);
  ASSERT_LT(diskStart, store.GetSize() / 2);
  SortedStoreReads reads(store, topics, storage);
  ASSERT_TRUE(reads.Worthwhile());
  std::vector<std::size_t> order = PlanShuffled(reads);
  reads.Prepare();
  EXPECT_GT(reads.StagedBytes(), 0);
  int copied = 0;
  for (std::size_t number : order) {
    const std::int64_t offset = topics.OffsetOf(number);
    const std::string_view taken = reads.Take(number);
    // With diskStart at 1000, a record at 900 of 100 bytes ends just before the disk, one of 101
    // bytes spans both, and one at 1000 lies wholly on disk.
    if (offset + topics.Made(number)->Length <= diskStart) {
      EXPECT_TRUE(taken.empty()) << "record " << number << " lies in EMS";
    } else if (offset >= diskStart) {
      ASSERT_EQ(taken, records[number]) << "record " << number;
      ++copied;
    } else {
      EXPECT_TRUE(taken.empty()) << "record " << number << " spans EMS and disk";
    }
  }
  EXPECT_GT(copied, 300);
}

TEST_F(SortedStoreReadsTest, AStoreInMemoryNeedsNoPlan) {
  TempStorage storage(Config(64));
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  Fill(store, Varied(100));
  SortedStoreReads reads(store, topics, storage);
  EXPECT_FALSE(reads.Worthwhile());
}

TEST_F(SortedStoreReadsTest, WithoutRoomForTheScratchFileEveryRecordIsReadFromTheStore) {
  TempStorage storage(Config(0));
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  // As many records as need a scratch file: a small set would be copied to memory and never touch
  // the missing directory.
  Fill(store, Varied(11000));
  TempStorageConfig nowhere = Config(0);
  nowhere.TempList = dir.Path() + "missing/";
  // Only the scratch file's storage points at the missing directory; the store keeps its own, so
  // it still lies on disk and a plan is worthwhile.
  TempStorage scratch(nowhere);
  SortedStoreReads reads(store, topics, scratch);
  ASSERT_TRUE(reads.Worthwhile());
  std::vector<std::size_t> order = PlanShuffled(reads);
  reads.Prepare();
  EXPECT_EQ(reads.StagedBytes(), 0);
  for (std::size_t number : order) EXPECT_TRUE(reads.Take(number).empty());
}

}  // namespace
}  // namespace unitdocs
