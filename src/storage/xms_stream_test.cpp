/*
 * Checks XmsStream against an XmsDriver given a fixed number of KB and reached through XmsAccess.
 * The tests compare the bytes read or viewed, the stream's status and error code, and the block
 * size and lock count the driver reports. Expected block sizes are the data length rounded up to
 * whole KB, at least 1.
 */
#include "storage/xms_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/stream_view_test_support.h"

namespace unitdocs {
namespace {

// Byte i is i * 13 + seed modulo 256: seed 5 gives 5, 18, 31. As 13 is odd, values repeat only
// after 256 bytes, so a slightly shifted copy shows.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return v;
}

TEST(XmsStream, BlockGrowsAtThe1025thByteAndShrinksAtTruncate) {
  XmsDriver driver(64);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 8192);
  ASSERT_EQ(s.Status(), StreamOk);
  EXPECT_EQ(s.BlockKb(), 1);
  auto data = Pattern(1025, 0);
  s.Write(data.data(), 1024);
  EXPECT_EQ(s.BlockKb(), 1);
  // 1024 bytes fill the first KB exactly; one more rounds up to 2 KB.
  s.Write(data.data() + 1024, 1);
  EXPECT_EQ(s.BlockKb(), 2);
  EXPECT_EQ(driver.BlockKb(s.Handle()), 2);
  s.Seek(100);
  s.Truncate();
  EXPECT_EQ(s.GetSize(), 100);
  EXPECT_EQ(s.BlockKb(), 1);
}

TEST(XmsStream, OddOffsetsAndLengthsArriveByteExact) {
  XmsDriver driver(64);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 4096);
  auto base = Pattern(3000, 5);
  s.Write(base.data(), base.size());
  // Table of (offset, length) pairs: odd start, odd length, both, single bytes.
  const std::pair<int, int> cases[] = {{1, 1}, {3, 10}, {7, 1001}, {8, 3}, {2998, 1}, {2999, 1}, {0, 2999}};
  for (auto [offset, length] : cases) {
    // The seed makes the patch differ from the original pattern in every byte, so a lost write
    // shows: at offset 3, 44 becomes 103.
    auto patch = Pattern(static_cast<std::size_t>(length), offset + 100);
    s.Seek(offset);
    s.Write(patch.data(), patch.size());
    // base mirrors what the stream should hold and keeps the patches of earlier rounds, so the
    // full read also catches damage outside the patch.
    std::copy(patch.begin(), patch.end(), base.begin() + offset);
    std::vector<std::uint8_t> back(base.size());
    s.Seek(0);
    s.Read(back.data(), back.size());
    ASSERT_EQ(s.Status(), StreamOk);
    EXPECT_EQ(back, base) << "offset " << offset << " length " << length;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(length));
    s.Seek(offset);
    s.Read(piece.data(), piece.size());
    EXPECT_EQ(piece, patch) << "offset " << offset << " length " << length;
  }
}

TEST(XmsStream, ReservesTheMaximumOnceThenStartsSmall) {
  XmsDriver driver(16);
  XmsAccess xms(&driver);
  XmsStream big(xms, 0, 20000);  // 20 KB asked, 16 KB free: reserves what there is
  ASSERT_EQ(big.Status(), StreamOk);
  EXPECT_EQ(big.BlockKb(), 1);
  // Needs 5 KB (5000 bytes rounded up), which are free only because big went back to 1 KB after
  // its trial of the maximum.
  XmsStream fits(xms, 5000, 5000);
  ASSERT_EQ(fits.Status(), StreamOk);
  EXPECT_EQ(fits.BlockKb(), 5);
}

TEST(XmsStream, FullMemoryRefusesWritesAndCreation) {
  XmsDriver driver(2);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 2048);
  auto data = Pattern(3000, 1);
  s.Write(data.data(), 2048);
  ASSERT_EQ(s.Status(), StreamOk);
  // The 2049th byte would need a third KB, which this driver lacks; the size stays as it was.
  s.Write(data.data(), 1);
  EXPECT_EQ(s.Status(), StreamWriteError);
  EXPECT_EQ(s.ErrorInfo(), XmsAllMemoryAllocated);
  EXPECT_EQ(s.GetSize(), 2048);
  EXPECT_EQ(xms.XmsFreeBytes(), 0);
  // Even a stream with no data needs a 1 KB block, so creation fails too.
  XmsStream none(xms, 0, 1024);
  EXPECT_EQ(none.Status(), StreamInitError);
  EXPECT_EQ(none.ErrorInfo(), XmsAllMemoryAllocated);
}

TEST(XmsStream, ReadAndSeekBeyondTheData) {
  XmsDriver driver(4);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 1024);
  s.Write("abc", 3);
  s.Seek(0x10004);
  EXPECT_EQ(s.Status(), StreamReadError);
  EXPECT_EQ(s.ErrorInfo(), 4);  // the low word of the position
  s.Reset();
  s.Seek(1);
  std::uint8_t buf[3] = {7, 7, 7};
  s.Read(buf, 3);
  EXPECT_EQ(s.Status(), StreamReadError);
  EXPECT_EQ(s.GetPos(), 1);
  // Only two bytes follow position 1, so the read of three fails whole: the buffer is zeroed, even
  // where data existed, and the position stays.
  EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);
}

TEST(XmsStream, NoDriverMeansNoBytesAndError80h) {
  XmsAccess xms(nullptr);
  // Full memory also reports 0 free bytes; the error code tells the two cases apart.
  EXPECT_EQ(xms.XmsFreeBytes(), 0);
  EXPECT_EQ(xms.XmsError(), XmsNotImplemented);
  EXPECT_FALSE(xms.XmsPresent());
  XmsStream s(xms, 0, 1024);
  EXPECT_EQ(s.Status(), StreamInitError);
  EXPECT_EQ(s.ErrorInfo(), XmsNotImplemented);
}

TEST(XmsStream, DestroyFreesTheBlock) {
  XmsDriver driver(8);
  XmsAccess xms(&driver);
  { XmsStream s(xms, 3000, 3000); }
  EXPECT_EQ(driver.OpenHandles(), 0);
  EXPECT_EQ(xms.XmsFreeBytes(), 8 * 1024);
  {
    // A view's lock is given back before the block is freed.
    XmsStream s(xms, 0, 4096);
    s.Write("abcd", 4);
    ASSERT_NE(s.View(0, 4), nullptr);
    EXPECT_EQ(driver.LockCount(s.Handle()), 1);
  }
  EXPECT_EQ(driver.OpenHandles(), 0);
  EXPECT_EQ(xms.XmsFreeBytes(), 8 * 1024);
}

TEST(XmsStream, ViewShowsTheBytesInPlace) {
  XmsDriver driver(8);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 4096);
  auto data = Pattern(3000, 3);
  s.Write(data.data(), data.size());
  s.Seek(17);
  // Each triple is offset, length and whether a view is expected. An empty view at the end, 3000,
  // is allowed; 1023 with 2 crosses a KB boundary.
  ExpectViews(s, data,
              {{0, 3000, true}, {1, 1, true}, {2999, 1, true}, {3000, 0, true}, {1023, 2, true}, {2999, 2, false},
               {3001, 0, false}, {-1, 1, false}});
  // Views leave the position and the status alone, and hold one lock.
  EXPECT_EQ(s.GetPos(), 17);
  EXPECT_EQ(s.Status(), StreamOk);
  EXPECT_EQ(driver.LockCount(s.Handle()), 1);

  // A stream in error shows nothing.
  s.Seek(5000);
  ASSERT_NE(s.Status(), StreamOk);
  EXPECT_EQ(s.View(0, 1), nullptr);
}

TEST(XmsStream, ViewedBlockStillGrowsAndShrinks) {
  // The block must be unlocked to be resized: after a view, the write that
  // grows it and the truncate that shrinks it give the lock back first.
  XmsDriver driver(8);
  XmsAccess xms(&driver);
  XmsStream s(xms, 0, 8192);
  auto data = Pattern(5000, 7);
  s.Write(data.data(), 1000);
  ASSERT_NE(s.View(0, 1000), nullptr);
  s.Write(data.data() + 1000, 4000);
  ASSERT_EQ(s.Status(), StreamOk);
  EXPECT_EQ(s.BlockKb(), 5);
  EXPECT_EQ(driver.LockCount(s.Handle()), 0);
  const std::uint8_t* bytes = s.View(0, 5000);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, data.data(), 5000), 0);

  s.Seek(100);
  s.Truncate();
  EXPECT_EQ(s.BlockKb(), 1);
  EXPECT_EQ(driver.BlockKb(s.Handle()), 1);
  EXPECT_EQ(driver.LockCount(s.Handle()), 0);
  // The bound is the data size, not the block: 1 KB would hold 101 bytes.
  EXPECT_EQ(s.View(0, 101), nullptr);
  bytes = s.View(0, 100);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, data.data(), 100), 0);

  // A write within the block keeps the lock; the view sees it.
  s.Seek(10);
  s.Write("xy", 2);
  EXPECT_EQ(driver.LockCount(s.Handle()), 1);
  EXPECT_EQ(s.View(10, 2)[1], 'y');
}

}  // namespace
}  // namespace unitdocs
