/*
 * Exercises the expanded-memory stream against an EmsManager built with a chosen number of pages
 * and, in one test, an older version number. The tests follow pages through growth, truncation and
 * release, and check which status and code a failure leaves. Some take pages from the manager
 * directly, so that the stream finds too few free.
 */
#include "storage/ems_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/stream_view_test_support.h"

namespace unitdocs {
namespace {

// Neighbouring bytes differ by 31 modulo 256, so a copy shifted by a few bytes shows; the seed
// varies the data between tests.
std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return v;
}

TEST(EmsStream, GrowsPageByPageAndReleasesAtTruncateAndDestroy) {
  EmsManager manager(4);
  EmsAccess ems(&manager);
  // This call also runs the probe, so four free pages show that the probe's page was returned.
  EXPECT_EQ(ems.EmsFreeBytes(), 4 * 16384);
  {
    // The inner scope destroys the stream before the manager's pages and handles are counted
    // again.
    EmsStream s(ems, 0, 16384);
    ASSERT_EQ(s.Status(), StreamOk);
    auto data = Pattern(40000, 1);  // three pages, across page ends
    s.Write(data.data(), data.size());
    ASSERT_EQ(s.Status(), StreamOk);
    EXPECT_EQ(s.PageCount(), 3);
    EXPECT_EQ(ems.EmsFreeBytes(), 16384);
    std::vector<std::uint8_t> back(data.size());
    s.Seek(0);
    s.Read(back.data(), back.size());
    EXPECT_EQ(back, data);

    // Truncate cuts at the current position: 100 bytes need one page, so two of the three go back.
    s.Seek(100);
    s.Truncate();
    EXPECT_EQ(s.GetSize(), 100);
    EXPECT_EQ(s.PageCount(), 1);
  }
  EXPECT_EQ(ems.EmsFreeBytes(), 4 * 16384);
  EXPECT_EQ(manager.OpenHandles(), 0);
}

TEST(EmsStream, FullExpandedMemoryRefusesTheWriteWholly) {
  EmsManager manager(3);
  std::uint16_t other = 0;
  // Leaves two of the three pages for the stream.
  manager.AllocatePages(1, other);
  EmsAccess ems(&manager);
  EmsStream s(ems, 0, 1);
  auto data = Pattern(3 * 16384, 2);
  s.Write(data.data(), 16384);
  ASSERT_EQ(s.Status(), StreamOk);
  // The data would end at 49152, which takes three pages; the stream holds one and only one more
  // is free.
  s.Write(data.data(), 2 * 16384);
  EXPECT_EQ(s.Status(), StreamWriteError);
  EXPECT_EQ(s.ErrorInfo(), EmsMorePagesThanFree);
  EXPECT_EQ(s.GetSize(), 16384);
}

TEST(EmsStream, ReadAndSeekBeyondTheData) {
  EmsManager manager(2);
  EmsAccess ems(&manager);
  EmsStream s(ems, 0, 1);
  s.Write("abcd", 4);
  s.Seek(4);
  EXPECT_EQ(s.Status(), StreamOk);
  s.Seek(5);
  EXPECT_EQ(s.Status(), StreamReadError);
  // Without the reset, the failed status would make the next Seek do nothing.
  s.Reset();
  s.Seek(2);
  std::uint8_t buf[4] = {9, 9, 9, 9};
  // Two bytes remain after position 2, yet all four come back as zeros; the nines show that the
  // buffer was really cleared.
  s.Read(buf, 4);
  EXPECT_EQ(s.Status(), StreamReadError);
  for (std::uint8_t b : buf) EXPECT_EQ(b, 0);
}

// Bytes within one page are seen in its frame; bytes across a page's end,
// beyond the data or in a failed stream are not, and nothing moves.
TEST(EmsStream, ViewsTheBytesOfOnePage) {
  EmsManager manager(4);
  EmsAccess ems(&manager);
  EmsStream s(ems, 0, 1);
  auto data = Pattern(40000, 5);
  s.Write(data.data(), data.size());
  s.Seek(7);
  // 16380 + 4 ends exactly at the page's end and 39990 + 10 exactly at the data's end; one byte
  // more fails in both cases. An empty view at 40000 is still allowed.
  ExpectViews(s, data,
              {{0, 16384, true}, {16380, 4, true}, {16380, 5, false}, {20000, 100, true}, {39990, 10, true},
               {39990, 11, false}, {40000, 0, true}, {40001, 0, false}, {-1, 1, false}});
  // The failed Seek leaves an error, which makes View refuse even bytes that exist.
  s.Seek(50000);
  ASSERT_NE(s.Status(), StreamOk);
  EXPECT_EQ(s.View(0, 4), nullptr);
}

TEST(EmsStream, OldManagerTakesAsMuchOfTheMaximumAsIsFree) {
  EmsManager manager(3, 0x32);
  EmsAccess ems(&manager);
  EmsStream s(ems, 0, 10 * 16384);
  ASSERT_EQ(s.Status(), StreamOk);
  EXPECT_EQ(s.PageCount(), 3);
  auto data = Pattern(3 * 16384 + 1, 3);
  // Fills the three pages taken at construction, so no resize is asked for; the next byte needs a
  // fourth page, and this manager refuses to reallocate.
  s.Write(data.data(), 3 * 16384);
  EXPECT_EQ(s.Status(), StreamOk);
  s.Write(data.data(), 1);
  EXPECT_EQ(s.Status(), StreamWriteError);
  EXPECT_EQ(s.ErrorInfo(), EmsUndefinedFunction);
}

TEST(EmsStream, WithoutExpandedMemory) {
  EmsAccess none(nullptr);
  EXPECT_FALSE(none.EmsPresent());
  EXPECT_EQ(none.EmsFreeBytes(), 0);
  EmsStream s(none, 0, 100);
  EXPECT_EQ(s.Status(), StreamInitError);
  EXPECT_EQ(s.ErrorInfo(), -1);

  EmsManager full(2);
  std::uint16_t h = 0;
  full.AllocatePages(2, h);
  EmsAccess busy(&full);
  EXPECT_FALSE(busy.EmsPresent());  // no page for the probe
  // 20000 bytes round up to two pages, and none is free.
  EmsStream t(busy, 20000, 20000);
  EXPECT_EQ(t.Status(), StreamInitError);
  EXPECT_EQ(t.ErrorInfo(), EmsMorePagesThanFree);
  full.ReleasePages(h);
  EXPECT_TRUE(busy.EmsPresent());  // asked again until it succeeds
}

}  // namespace
}  // namespace unitdocs
