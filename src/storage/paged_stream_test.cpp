#include "storage/paged_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "storage/chain_stream.h"
#include "storage/disk_temp_stream.h"
#include "storage/stream_view_test_support.h"
#include "storage/test_scratch_dir.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 37 + seed) ^ (i >> 9));
  return v;
}

std::vector<std::uint8_t> ReadAll(Stream& s) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(s.GetSize()));
  s.Seek(0);
  s.Read(v.data(), v.size());
  return v;
}

/// The pieces of a paged stream, oldest first.
std::vector<Stream*> Pieces(Stream* s) {
  auto* chain = dynamic_cast<ChainStream*>(s);
  if (!chain) return {s};
  std::vector<Stream*> v = Pieces(chain->Base());
  for (std::size_t i = 1; i < chain->PartCount(); ++i) v.push_back(chain->Part(i));
  return v;
}

std::uint8_t KindOf(Stream* s) {
  if (dynamic_cast<MemoryStream*>(s)) return StorageMemory;
  if (dynamic_cast<EmsStream*>(s)) return StorageEms;
  if (dynamic_cast<XmsStream*>(s)) return StorageXms;
  if (dynamic_cast<DiskTempStream*>(s)) return StorageDisk;
  return StorageNone;
}

std::vector<std::uint8_t> Kinds(PagedStream& p) {
  std::vector<std::uint8_t> v;
  for (Stream* s : Pieces(p.Base())) v.push_back(KindOf(s));
  return v;
}

class PagedStreamTest : public testing::Test {
 protected:
  TempStorageConfig Config() {
    TempStorageConfig c;
    c.TempList = dir_.Path();
    return c;
  }
  ScratchDir dir_;
};

TEST_F(PagedStreamTest, OneLargeWriteFillsMemoryPiecesExactly) {
  TempStorage storage(Config());
  PagedStream p(storage, 0, 4096, storage.FastOrder);
  ASSERT_EQ(p.Status(), StreamOk);
  auto data = Pattern(10000, 1);
  p.Write(data.data(), data.size());
  ASSERT_EQ(p.Status(), StreamOk);
  std::vector<Stream*> pieces = Pieces(p.Base());
  ASSERT_EQ(pieces.size(), 3u);
  const std::int64_t sizes[] = {4096, 4096, 1808};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(KindOf(pieces[i]), StorageMemory);
    EXPECT_EQ(pieces[i]->GetSize(), sizes[i]);
  }
  EXPECT_EQ(p.GetSize(), 10000);
  EXPECT_EQ(p.GetPos(), 10000);
  EXPECT_EQ(ReadAll(p), data);
}

TEST_F(PagedStreamTest, AWriteEndingAtAPageBoundaryOpensNoPiece) {
  TempStorage storage(Config());
  PagedStream p(storage, 0, 4096, storage.FastOrder);
  auto data = Pattern(4097, 2);
  p.Write(data.data(), 4000);
  p.Write(data.data() + 4000, 96);
  EXPECT_EQ(Pieces(p.Base()).size(), 1u);
  p.Write(data.data() + 4096, 1);
  EXPECT_EQ(Pieces(p.Base()).size(), 2u);
  EXPECT_EQ(p.PageStart(), 4096);
  EXPECT_EQ(ReadAll(p), data);
}

TEST_F(PagedStreamTest, SpillsFromMemoryToEmsToXmsToDiskAndKeepsEveryByte) {
  TempStorageConfig config = Config();
  config.MemoryBytes = 4096;  // one memory piece
  config.EmsPages = 1;        // 16 KB
  config.XmsKb = 16;          // 16 KB
  TempStorage storage(config);
  PagedStream p(storage, 0, 4096, storage.FastOrder);
  auto data = Pattern(60000, 3);
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    p.Write(data.data() + at, 1000);
    ASSERT_EQ(p.Status(), StreamOk) << at;
    ASSERT_EQ(p.GetPos(), static_cast<std::int64_t>(at + 1000));  // no gap at a spill
  }
  std::vector<std::uint8_t> kinds{StorageMemory, StorageEms, StorageXms, StorageDisk};
  EXPECT_EQ(Kinds(p), kinds);
  std::vector<Stream*> pieces = Pieces(p.Base());
  std::int64_t sum = 0;
  for (Stream* s : pieces) sum += s->GetSize();
  EXPECT_EQ(sum, 60000);
  EXPECT_LE(pieces[1]->GetSize(), 16384);
  EXPECT_LE(pieces[2]->GetSize(), 16384);
  EXPECT_EQ(p.GetSize(), 60000);
  EXPECT_EQ(ReadAll(p), data);

  // A hint to fetch bytes, across every join, at the end and beyond it,
  // changes nothing that can be seen.
  p.Seek(12345);
  for (auto [at, count] : std::vector<std::pair<std::int64_t, std::size_t>>{
           {0, 60000}, {3000, 2000}, {20000, 800}, {59990, 10}, {59990, 100}, {70000, 5}, {-5, 10}, {100, 0}}) {
    p.Prefetch(at, count);
    ASSERT_EQ(p.Status(), StreamOk) << at;
    ASSERT_EQ(p.GetPos(), 12345) << at;
  }
  EXPECT_EQ(ReadAll(p), data);

  // Bytes that lie together in memory or XMS are seen where they lie; those
  // on disk, across a join or beyond the end are read instead.
  p.Seek(12345);
  ExpectViews(p, data,
              {{0, 4096, true}, {4000, 96, true}, {4000, 97, false}, {4096, 15904, true}, {4096, 15905, false},
               {10000, 50, true}, {19990, 20, false}, {25000, 100, true}, {59000, 100, false}, {59990, 20, false},
               {-5, 10, false}});

  // Overwrite across the memory/EMS and EMS/XMS joins: those bytes change, no others.
  for (std::int64_t at : {4000, 20400}) {
    auto patch = Pattern(200, static_cast<int>(at));
    p.Seek(at);
    p.Write(patch.data(), patch.size());
    ASSERT_EQ(p.Status(), StreamOk);
    std::copy(patch.begin(), patch.end(), data.begin() + at);
  }
  EXPECT_EQ(p.GetSize(), 60000);
  EXPECT_EQ(ReadAll(p), data);
}

TEST_F(PagedStreamTest, BufferOrderNeverInMemoryDiskFirstAfterLinkBufferOnDisk) {
  TempStorage storage(Config());
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  EXPECT_EQ(Kinds(store), std::vector<std::uint8_t>{StorageEms});

  TempStorageConfig bare = Config();
  bare.EmsInstalled = false;
  bare.XmsInstalled = false;
  bare.TempList = "/nonexistent-unitdocs-dir";
  TempStorage nothing(bare);
  PagedStream failed(nothing, 0, 8192, nothing.BufferOrder);
  EXPECT_EQ(failed.Status(), StreamBaseError);
  failed.Write("x", 1);
  EXPECT_EQ(failed.GetSize(), -1);
  PagedStream topic(nothing, 0, 4096, nothing.FastOrder);  // memory still serves a topic
  EXPECT_EQ(topic.Status(), StreamOk);

  storage.SetLinkBufferOnDisk();
  PagedStream onDisk(storage, 0, 8192, storage.BufferOrder);
  EXPECT_EQ(Kinds(onDisk), std::vector<std::uint8_t>{StorageDisk});
  EXPECT_EQ(dir_.FileCount(), 1);
}

TEST_F(PagedStreamTest, CreationFailsWhenNoKindCanHoldAPage) {
  TempStorageConfig config = Config();
  config.EmsPages = 1;
  config.XmsKb = 4;
  config.TempList = "/nonexistent-unitdocs-dir";
  TempStorage storage(config);
  // A kind is tried only when a whole page fits: neither 16 KB of EMS nor
  // 4 KB of XMS can hold 20,000 bytes.
  EXPECT_EQ(storage.OpenTempStream(0, 20000, storage.BufferOrder), nullptr);
  EXPECT_NE(storage.OpenTempStream(0, 16384, storage.BufferOrder), nullptr);
}

TEST_F(PagedStreamTest, OpenTempStreamOrdersAndInitialSize) {
  TempStorage storage(Config());
  EXPECT_EQ(storage.OpenTempStream(0, 100, {0, 0, 0, 0}), nullptr);
  const StorageOrder memoryOnly{StorageMemory, 0, 0, 0};
  EXPECT_EQ(storage.OpenTempStream(0, 65536, memoryOnly), nullptr);
  auto m = storage.OpenTempStream(0, 65535, memoryOnly);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<MemoryStream*>(m.get())->Capacity(), 65535);

  for (std::uint8_t kind : {StorageMemory, StorageEms, StorageXms, StorageDisk}) {
    auto s = storage.OpenTempStream(300, 4096, {kind, 0, 0, 0});
    ASSERT_NE(s, nullptr) << int(kind);
    EXPECT_EQ(KindOf(s.get()), kind);
    EXPECT_EQ(s->GetSize(), 300);
    EXPECT_EQ(s->GetPos(), 0);
    EXPECT_EQ(ReadAll(*s), std::vector<std::uint8_t>(300, 0));
  }
}

TEST_F(PagedStreamTest, AFailedWriteInsideTheDataIsAnErrorNotASpill) {
  TempStorageConfig config = Config();
  config.EmsPages = 2;
  TempStorage storage(config);
  PagedStream p(storage, 0, 4096, {StorageEms, StorageXms, 0, 0});
  auto data = Pattern(40000, 4);
  p.Write(data.data(), 30000);
  ASSERT_EQ(p.Status(), StreamOk);
  p.Seek(20000);
  p.Write(data.data(), 20000);  // needs a third page
  EXPECT_EQ(p.Status(), StreamBaseError);
  EXPECT_EQ(p.ErrorInfo(), StreamWriteError);
  EXPECT_EQ(Pieces(p.Base()).size(), 1u);
}

// A disk piece reserves its blocks ahead of the data, so small writes wait in
// its buffer instead of reaching the file one by one; where no more can be
// reserved (files are limited to 16 KB here) every write goes out at once
// again, and the refused one opens the next piece.
TEST_F(PagedStreamTest, SmallWritesToDiskWaitInReservedSpace) {
  {
    auto probe = DiskTempStream::Create(dir_.Path(), 2048, 0, 0);
    ASSERT_NE(probe, nullptr);
    if (!probe->SecureUpTo(4096)) GTEST_SKIP() << "no block reservation on this file system";
  }
  auto data = Pattern(40000, 8);
  std::vector<std::uint8_t> back;
  std::int64_t fileSizeMidway = -1;
  std::size_t pieces = 0;
  {
    FileSizeLimit limit(16384);
    ASSERT_TRUE(limit.Ok());
    {
      TempStorage storage(Config());
      PagedStream p(storage, 0, 8192, {StorageDisk, 0, 0, 0});
      ASSERT_EQ(p.Status(), StreamOk);
      for (std::size_t at = 0; at < data.size(); at += 128) {
        p.Write(data.data() + at, std::min<std::size_t>(128, data.size() - at));
        if (at == 128 * 10) {
          struct stat st;
          auto* disk = dynamic_cast<DiskTempStream*>(p.NewestPiece());
          ASSERT_NE(disk, nullptr);
          ASSERT_EQ(stat(disk->FileName().c_str(), &st), 0);
          fileSizeMidway = st.st_size;
        }
      }
      ASSERT_EQ(p.Status(), StreamOk);
      pieces = Pieces(p.Base()).size();
      back = ReadAll(p);
    }
  }
  EXPECT_EQ(fileSizeMidway, 0);  // ten writes, all in the buffer
  EXPECT_EQ(back, data);
  EXPECT_EQ(pieces, 3u);
}

// A write that the file size limit cuts short (part of it reaches the file)
// is still a refusal at the end of the data: the whole write goes to the
// next piece, and no byte is lost or doubled.
TEST_F(PagedStreamTest, AWriteCutShortAtTheFileSizeLimitOpensTheNextPiece) {
  auto data = Pattern(40000, 9);
  std::vector<std::uint8_t> back;
  std::int16_t status = -1;
  std::size_t pieces = 0;
  {
    FileSizeLimit limit(16384);
    ASSERT_TRUE(limit.Ok());
    {
      TempStorage storage(Config());
      PagedStream p(storage, 0, 8192, {StorageDisk, 0, 0, 0});
      if (p.Status() == StreamOk) {
        // 3,000-byte writes: the sixth one crosses the limit at 16,384.
        for (std::size_t at = 0; at < data.size() && p.Status() == StreamOk; at += 3000)
          p.Write(data.data() + at, std::min<std::size_t>(3000, data.size() - at));
        status = p.Status();
        pieces = Pieces(p.Base()).size();
        if (status == StreamOk) back = ReadAll(p);
      }
    }
  }
  ASSERT_EQ(status, StreamOk);
  EXPECT_EQ(back, data);
  EXPECT_GE(pieces, 3u);
}

TEST_F(PagedStreamTest, ChainCannotTruncateInsideItsFirstPart) {
  TempStorage storage(Config());
  PagedStream p(storage, 0, 4096, storage.FastOrder);
  auto data = Pattern(6000, 5);
  p.Write(data.data(), data.size());
  p.Seek(5000);
  p.Truncate();
  ASSERT_EQ(p.Status(), StreamOk);
  EXPECT_EQ(p.GetSize(), 5000);
  p.Seek(100);
  p.Truncate();
  EXPECT_EQ(p.Status(), StreamBaseError);
  EXPECT_EQ(p.ErrorInfo(), StreamTruncateError);
}

TEST(ChainStream, ReadsWritesAndSeeksAcrossTheJoin) {
  auto first = MemoryStream::Create(10);
  first->Write("abcdefghij", 10);
  first->Seek(0);
  auto second = MemoryStream::Create(10);
  ChainStream chain(std::move(first), std::move(second));
  EXPECT_EQ(chain.GetPos(), 10);
  chain.Write("KLM", 3);
  chain.Seek(8);
  char buf[5] = {};
  chain.Read(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "ijKLM");
  chain.Seek(9);
  chain.Write("XYZ", 3);  // overwrites the first part's last byte, then the second part
  chain.Seek(0);
  char all[13] = {};
  chain.Read(all, 13);
  EXPECT_EQ(std::string(all, 13), "abcdefghiXYZM");
  chain.Seek(13);
  EXPECT_EQ(chain.Status(), StreamOk);
  chain.Seek(14);
  EXPECT_EQ(chain.Status(), StreamSecondBaseError);
  EXPECT_EQ(chain.ErrorInfo(), StreamReadError);
}

// A chain of many parts, one of them empty, reads, overwrites and seeks
// like one flat run of bytes, across every join and from either direction.
TEST(ChainStream, ManyAppendedPartsActAsOneRunOfBytes) {
  std::string flat;
  auto part = [&flat](std::size_t size) {
    auto s = MemoryStream::Create(static_cast<std::uint16_t>(size + 8));  // room for the tail
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + (flat.size() + i) % 26);
    s->Write("####", 4);  // each later part counts from its position when appended
    s->Write(bytes.data(), bytes.size());
    s->Seek(4);
    flat += bytes;
    return s;
  };
  auto first = MemoryStream::Create(16);
  first->Write("0123456789", 10);
  first->Seek(0);
  flat = "0123456789";
  ChainStream chain(std::move(first), part(7));
  for (std::size_t size : {5, 0, 9, 1, 12}) {
    chain.Append(part(size));
    EXPECT_EQ(chain.GetPos(), static_cast<std::int64_t>(flat.size() - size));
  }
  ASSERT_EQ(chain.PartCount(), 7u);
  // The last part grows; the others keep their sizes.
  chain.Seek(static_cast<std::int64_t>(flat.size()));
  chain.Write("TAIL", 4);
  flat += "TAIL";
  EXPECT_EQ(chain.GetSize(), static_cast<std::int64_t>(flat.size()));

  const std::int64_t size = static_cast<std::int64_t>(flat.size());
  for (std::int64_t from : {std::int64_t{0}, size - 1, std::int64_t{9}, std::int64_t{17}, std::int64_t{22}, std::int64_t{3}}) {
    for (std::int64_t length : {std::int64_t{1}, std::int64_t{6}, size - from}) {
      if (from + length > size) continue;
      SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(length));
      std::string got(static_cast<std::size_t>(length), '\0');
      chain.Seek(from);
      chain.Read(got.data(), got.size());
      EXPECT_EQ(got, flat.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
      EXPECT_EQ(chain.GetPos(), from + length);
    }
  }
  // An overwrite across several joins, then reading on without a seek.
  chain.Seek(15);
  chain.Write("ABCDEFGHIJKLMNOP", 16);
  flat.replace(15, 16, "ABCDEFGHIJKLMNOP");
  std::string rest(flat.size() - 31, '\0');
  chain.Read(rest.data(), rest.size());
  EXPECT_EQ(rest, flat.substr(31));
  std::string all(flat.size(), '\0');
  chain.Seek(0);
  chain.Read(all.data(), all.size());
  EXPECT_EQ(all, flat);
  EXPECT_EQ(chain.Status(), StreamOk);
  chain.Seek(10);
  chain.Truncate();
  EXPECT_EQ(chain.Status(), StreamTruncateError);

  // Reading on without a seek, a byte at a time, passes every join and the
  // empty part; a read beyond the end is the last part's failure, in zeros.
  chain.Reset();
  chain.Seek(0);
  std::string stepped;
  for (std::int64_t i = 0; i < size; ++i) {
    char c = 0;
    chain.Read(&c, 1);
    stepped += c;
  }
  EXPECT_EQ(stepped, flat);
  ASSERT_EQ(chain.Status(), StreamOk);
  char past[2] = {'x', 'x'};
  chain.Read(past, 2);
  EXPECT_EQ(chain.Status(), StreamSecondBaseError);
  EXPECT_EQ(chain.ErrorInfo(), StreamReadError);
  EXPECT_EQ(past[0] | past[1], 0);
}

TEST(TempStorage, TheTempVariableNamesTheDirectory) {
  ScratchDir dir;
  const char* saved = std::getenv("TEMP");
  std::string keep = saved ? saved : "";
  setenv("TEMP", dir.Path().c_str(), 1);
  {
    TempStorage storage;
    EXPECT_EQ(storage.TempList(), dir.Path());
    auto s = storage.OpenTempStream(0, 4096, storage.DiskFirstOrder);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KindOf(s.get()), StorageDisk);
    EXPECT_EQ(dir.FileCount(), 1);
  }
  if (saved) {
    setenv("TEMP", keep.c_str(), 1);
  } else {
    unsetenv("TEMP");
  }
}

/// Something that owns a store on disk, as the help writer does.
struct StoreOwner {
  explicit StoreOwner(TempStorage& storage) : store(storage, 0, 8192, storage.DiskFirstOrder) {}
  PagedStream store;
};

TEST(TempStorage, NoTemporaryFileOutlivesARunThatEndsWithAnError) {
  ScratchDir dir;
  TempStorageConfig config;
  config.TempList = dir.Path();
  TempStorage storage(config);
  try {
    StoreOwner owner(storage);
    auto data = Pattern(30000, 6);
    owner.store.Write(data.data(), data.size());
    ASSERT_EQ(owner.store.Status(), StreamOk);
    ASSERT_EQ(dir.FileCount(), 1);
    EndRun(1);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
  }
  EXPECT_EQ(dir.FileCount(), 0);
}

}  // namespace
}  // namespace unitdocs
