/*
 * Checks the limits of memory streams: capacity, end of data, buffer ownership and the shared
 * budget. The fill stream and the copying between streams are covered here too. Several cases
 * provoke an error and then look at size, position and buffer, because a refused operation must
 * leave the first two unchanged and a refused read must zero the third.
 */
#include "storage/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/fill_stream.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

TEST(MemoryStream, RefusesTheByteBeyondItsCapacity) {
  auto s = MemoryStream::Create(8192);
  ASSERT_NE(s, nullptr);
  std::vector<std::uint8_t> data(8192, 0x41);
  s->Write(data.data(), data.size());
  EXPECT_EQ(s->Status(), StreamOk);
  // The buffer is exactly full, so one byte more is refused and both size and position stay at
  // 8192.
  s->Write("x", 1);
  EXPECT_EQ(s->Status(), StreamWriteError);
  EXPECT_EQ(s->GetSize(), 8192);
  EXPECT_EQ(s->GetPos(), 8192);
}

TEST(MemoryStream, ReadBeyondTheDataGivesZerosAndKeepsThePosition) {
  auto s = MemoryStream::Create(100);
  s->Write("abcd", 4);
  s->Seek(0);
  std::uint8_t buf[10];
  // A value other than zero beforehand proves that the read itself wrote the zeros.
  std::memset(buf, 0xEE, sizeof buf);
  s->Read(buf, 10);
  EXPECT_EQ(s->Status(), StreamReadError);
  EXPECT_EQ(s->ErrorInfo(), 0);
  EXPECT_EQ(s->GetPos(), 0);
  for (std::uint8_t b : buf) EXPECT_EQ(b, 0);
  // A failed stream ignores what follows until Reset.
  s->Write("zz", 2);
  EXPECT_EQ(s->GetSize(), 4);
  s->Reset();
  // The failed read did not move the position, so after Reset the data is read from its start
  // without a seek.
  s->Read(buf, 4);
  EXPECT_EQ(std::memcmp(buf, "abcd", 4), 0);
}

TEST(MemoryStream, SeekUpToTheSizeTruncateAtThePosition) {
  auto s = MemoryStream::Create(16);
  s->Write("0123456789", 10);
  s->Seek(10);
  EXPECT_EQ(s->Status(), StreamOk);
  s->Seek(11);
  EXPECT_EQ(s->Status(), StreamReadError);
  s->Reset();
  s->Seek(4);
  s->Truncate();
  EXPECT_EQ(s->GetSize(), 4);
}

TEST(MemoryStream, CreateOverShowsTheCallersBuffer) {
  std::uint8_t block[6] = {'h', 'e', 'l', 'l', 'o', '!'};
  {
    auto s = MemoryStream::CreateOver(block, sizeof block);
    EXPECT_EQ(s->GetSize(), 6);
    EXPECT_EQ(s->GetPos(), 0);
    EXPECT_FALSE(s->OwnsBuffer());
    // Writes through to block, as the stream works on the caller's memory and not on a copy.
    s->Write("J", 1);
  }
  EXPECT_EQ(block[0], 'J');  // still the caller's, and still there
  auto owned = std::make_unique<std::uint8_t[]>(3);
  auto s = MemoryStream::CreateOver(std::move(owned), 3);
  EXPECT_TRUE(s->OwnsBuffer());
}

TEST(MemoryStream, BudgetRunsOutAndComesBack) {
  MemoryBudget budget(5000);
  auto a = MemoryStream::Create(4096, &budget);
  ASSERT_NE(a, nullptr);
  // The first stream leaves 904 of the 5000 bytes, too few for another 4096 until it is destroyed.
  EXPECT_EQ(MemoryStream::Create(4096, &budget), nullptr);
  a.reset();
  EXPECT_NE(MemoryStream::Create(4096, &budget), nullptr);
}

TEST(MemoryStream, AReusedBufferShowsNothingOfTheStreamBefore) {
  MemoryBudget budget(10000);
  auto a = MemoryStream::Create(4096, &budget);
  a->Write("secret", 6);
  // Kept only to compare addresses; the stream that owned the buffer is gone after the reset.
  const std::uint8_t* kept = a->Buffer();
  a.reset();
  auto other = MemoryStream::Create(2048, &budget);  // another capacity: a buffer of its own
  EXPECT_NE(other->Buffer(), kept);
  auto b = MemoryStream::Create(4096, &budget);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Buffer(), kept);
  // The old bytes are still in the reused buffer, but a size of 0 keeps them out of reach, as the
  // failing read below confirms.
  EXPECT_EQ(b->GetSize(), 0);
  // The first stream's charge was returned and a spare costs nothing, so only the two living
  // streams count: 3856 bytes remain.
  EXPECT_EQ(budget.Free(), 10000 - 2048 - 4096);
  std::uint8_t buf[6];
  std::memset(buf, 0xEE, sizeof buf);
  b->Read(buf, sizeof buf);
  EXPECT_EQ(b->Status(), StreamReadError);
  for (std::uint8_t c : buf) EXPECT_EQ(c, 0);
}

TEST(FillStream, CountsWritesAndReadsTheFillByte) {
  FillStream f(0x2A);
  std::uint8_t junk[300] = {};
  f.Write(junk, sizeof junk);
  EXPECT_EQ(f.GetSize(), 300);
  std::uint8_t buf[5] = {};
  f.Read(buf, 5);
  for (std::uint8_t b : buf) EXPECT_EQ(b, 0x2A);
  // Reads and writes share one position: 300 bytes written and 5 read make 305.
  EXPECT_EQ(f.GetPos(), 305);
  // The run-time error arrives as a RunEnd exception, which lets the test go on after it.
  EXPECT_THROW(f.Truncate(), RunEnd);
}

TEST(Stream, CopyFromMovesEveryByteAcrossPieces) {
  std::vector<std::uint8_t> data(40000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  auto from = MemoryStream::CreateOver(data.data(), 40000);
  auto to = MemoryStream::Create(50000);
  to->CopyFrom(*from, 40000);
  EXPECT_EQ(to->Status(), StreamOk);
  ASSERT_EQ(to->GetSize(), 40000);
  EXPECT_EQ(std::memcmp(to->Buffer(), data.data(), data.size()), 0);
  // Errors do not stop it: the source runs dry, the target gets zeros.
  from->Seek(39990);
  to->Seek(0);
  // Only 10 bytes are left in the source, but 20 are asked for. The read fails as a whole, so the
  // target receives 20 zeros and not 10 bytes of data followed by zeros.
  to->CopyFrom(*from, 20);
  EXPECT_EQ(from->Status(), StreamReadError);
  EXPECT_EQ(to->GetPos(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(to->Buffer()[i], 0);
}

}  // namespace
}  // namespace unitdocs
