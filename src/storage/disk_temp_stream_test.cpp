#include "storage/disk_temp_stream.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "storage/test_scratch_dir.h"

namespace unitdocs {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 11 + seed);
  return v;
}

TEST(DiskTempStream, OwnerOnlyFileThatHoldsTheDataAndGoesAway) {
  ScratchDir dir;
  std::string name;
  {
    auto s = DiskTempStream::Create(dir.Path(), 2048, 0, 8192);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Status(), StreamOk);
    name = s->FileName();
    EXPECT_EQ(name.rfind(dir.Path(), 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(s->GetSize(), 0);

    // Small and large writes, across the buffer, then an overwrite in the middle.
    auto data = Pattern(20000, 3);
    for (std::size_t at = 0; at < 6000; at += 100) s->Write(data.data() + at, 100);
    s->Write(data.data() + 6000, 14000);
    auto patch = Pattern(3000, 99);
    s->Seek(1500);
    s->Write(patch.data(), patch.size());
    std::copy(patch.begin(), patch.end(), data.begin() + 1500);
    EXPECT_EQ(s->GetSize(), 20000);
    std::vector<std::uint8_t> back(data.size());
    s->Seek(0);
    for (std::size_t at = 0; at < 1000; at += 10) s->Read(back.data() + at, 10);
    s->Read(back.data() + 1000, 19000);
    ASSERT_EQ(s->Status(), StreamOk);
    EXPECT_EQ(back, data);

    s->Seek(5000);
    s->Truncate();
    EXPECT_EQ(s->GetSize(), 5000);
    std::uint8_t b[2];
    s->Seek(4999);
    s->Read(b, 2);
    EXPECT_EQ(s->Status(), StreamReadError);
    EXPECT_EQ(b[0] | b[1], 0);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(DiskTempStream, StartsWithMinSizeZeroBytes) {
  ScratchDir dir;
  auto s = DiskTempStream::Create(dir.Path(), 512, 1000, 4096);
  ASSERT_EQ(s->Status(), StreamOk);
  EXPECT_EQ(s->GetSize(), 1000);
  EXPECT_EQ(s->GetPos(), 0);
  EXPECT_EQ(std::filesystem::file_size(s->FileName()), 1000u);
}

// What the file is given at its creation stays reserved for the data to come,
// where the file system can reserve at all.
TEST(DiskTempStream, KeepsTheSpaceReservedAtItsCreation) {
  ScratchDir dir;
  constexpr std::int64_t kReserved = 1 << 20;
  {
    TempFile probe(dir.Path());
    ASSERT_GE(probe.Handle(), 0);
    if (!probe.ReserveBlocks(kReserved)) GTEST_SKIP() << "no block reservation here";
  }
  for (std::int64_t minSize : {0, 1000}) {
    auto s = DiskTempStream::Create(dir.Path(), 2048, minSize, kReserved);
    ASSERT_EQ(s->Status(), StreamOk);
    EXPECT_EQ(s->GetSize(), minSize);
    struct stat st;
    ASSERT_EQ(stat(s->FileName().c_str(), &st), 0);
    EXPECT_GE(static_cast<std::int64_t>(st.st_blocks) * 512, kReserved) << "min size " << minSize;
  }
}

TEST(DiskTempStream, SecondDirectoryOnlyWhenTheFirstCannotTakeTheFile) {
  ScratchDir first;
  ScratchDir second;
  {
    auto s = DiskTempStream::Create(first.Path() + ";" + second.Path(), 2048, 0, 4096);
    ASSERT_EQ(s->Status(), StreamOk);
    EXPECT_EQ(first.FileCount(), 1);
    EXPECT_EQ(second.FileCount(), 0);
  }
  {
    auto s = DiskTempStream::Create(first.Path() + "missing;" + second.Path(), 2048, 0, 4096);
    ASSERT_EQ(s->Status(), StreamOk);
    EXPECT_EQ(second.FileCount(), 1);
  }
}

// The set deletes the files of streams that are still alive; they fail from
// then on, and going later deletes nothing twice.
TEST(DiskTempStream, SetRemovesTheFilesOfLiveStreams) {
  ScratchDir dir;
  DiskStreamSet set;
  auto a = DiskTempStream::Create(dir.Path(), 2048, 100, 8192, &set);
  auto b = DiskTempStream::Create(dir.Path(), 2048, 0, 8192, &set);
  ASSERT_TRUE(a && b);
  const std::string nameA = a->FileName(), nameB = b->FileName();
  b.reset();
  EXPECT_FALSE(std::filesystem::exists(nameB));
  ASSERT_TRUE(std::filesystem::exists(nameA));
  set.RemoveFiles();
  EXPECT_FALSE(std::filesystem::exists(nameA));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_EQ(a->Status(), StreamAccessError);
  std::uint8_t byte = 1;
  a->Write(&byte, 1);
  EXPECT_NE(a->Status(), StreamOk);
}

TEST(DiskTempStream, NoDirectoryYieldsAFile) {
  auto s = DiskTempStream::Create("/nonexistent-unitdocs-a;/nonexistent-unitdocs-b", 2048, 0, 4096);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Status(), StreamInitError);
  EXPECT_TRUE(s->FileName().empty());
}

TEST(DiskTempStream, AFileThatCannotGetItsSpaceIsRemovedAndTheNextTried) {
  ScratchDir first;
  ScratchDir second;
  // Files may not grow beyond 16 KB here: a start size of 64 KB fails everywhere.
  {
    FileSizeLimit limit(16384);
    ASSERT_TRUE(limit.Ok());
    auto s = DiskTempStream::Create(first.Path() + ";" + second.Path(), 2048, 65536, 65536);
    EXPECT_NE(s->Status(), StreamOk);
    EXPECT_EQ(first.FileCount(), 0);   // given up and deleted
    EXPECT_EQ(second.FileCount(), 1);  // the last one keeps its error and its file
  }
  EXPECT_EQ(second.FileCount(), 0);
}

TEST(TempDiskFree, LargestAmongTheDirectories) {
  ScratchDir dir;
  std::int64_t free = FileSystemFreeBytes(dir.Path());
  EXPECT_GT(free, 0);
  // Other processes write to the same file system meanwhile, so the two
  // readings agree only roughly.
  EXPECT_NEAR(static_cast<double>(TempDiskFree("/nonexistent-unitdocs-a;" + dir.Path())),
              static_cast<double>(free), 256.0 * 1024 * 1024);
  EXPECT_EQ(TempDiskFree("/nonexistent-unitdocs-a"), 0);
}

TEST(BufferedFileStream, CreateWriteReopenRead) {
  ScratchDir dir;
  std::string path = dir.Path() + "out.bin";
  auto data = Pattern(5000, 7);
  {
    auto s = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Create);
    ASSERT_EQ(s->Status(), StreamOk);
    s->Write(data.data(), 3000);
    s->Write(data.data() + 3000, 2000);
    s->Seek(10);
    s->Write("XY", 2);
  }
  data[10] = 'X';
  data[11] = 'Y';
  {
    auto s = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Read);
    ASSERT_EQ(s->GetSize(), 5000);
    std::vector<std::uint8_t> back(5000);
    s->Read(back.data(), back.size());
    EXPECT_EQ(back, data);
  }
  std::filesystem::remove(path);
  auto missing = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Read);
  EXPECT_EQ(missing->Status(), StreamInitError);
  EXPECT_EQ(missing->ErrorInfo(), ENOENT);
}

// Reads in jumps, as topics are taken in another order than they were
// stored, and runs of reads on from there: the read-ahead grows on a run and
// shrinks at a jump, and every read gets the bytes at its position, across
// the ends of what was read ahead and of the file.
TEST(BufferedFileStream, ReadsInJumpsAndRunsGetTheirBytes) {
  ScratchDir dir;
  std::string path = dir.Path() + "store.bin";
  const std::size_t size = 300000;
  auto data = Pattern(size, 5);
  {
    auto s = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Create, 65536);
    s->Write(data.data(), size);
    ASSERT_EQ(s->Status(), StreamOk);
  }
  auto s = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Read, 65536);
  struct Read {
    std::size_t At, Count, Times;  // Times reads of Count bytes, one after the other
  };
  const Read reads[] = {
      {250000, 300, 1}, {1000, 250, 1}, {1000, 250, 1},  // jumps back and forth, once the same place again
      {0, 1000, 290},                                     // a run through most of the file
      {4090, 10, 1}, {299990, 10, 1},                     // across the first read-ahead; at the end
      {120000, 70000, 1}, {190000, 4000, 20},             // larger than the buffer, then on from it
      {65536, 65535, 2}, {296000, 4000, 1},
  };
  for (const Read& read : reads) {
    s->Seek(static_cast<std::int64_t>(read.At));
    for (std::size_t i = 0; i < read.Times; ++i) {
      const std::size_t at = read.At + i * read.Count;
      std::vector<std::uint8_t> back(read.Count);
      s->Read(back.data(), back.size());
      ASSERT_EQ(s->Status(), StreamOk) << at;
      ASSERT_TRUE(std::equal(back.begin(), back.end(), data.begin() + static_cast<std::ptrdiff_t>(at))) << at;
    }
  }
  // A write in the middle, then reads over it: the read-ahead is not stale.
  s.reset();
  s = BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Update, 65536);
  std::vector<std::uint8_t> back(100);
  s->Seek(5000);
  s->Read(back.data(), back.size());
  s->Seek(5050);
  s->Write("AB", 2);
  s->Seek(5000);
  s->Read(back.data(), back.size());
  data[5050] = 'A';
  data[5051] = 'B';
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 5000));
  s.reset();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace unitdocs
