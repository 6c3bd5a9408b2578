/*
 * Checks that a window confines reads, writes, seeks and views to its range of the base, and that
 * its positions count from where the base stood when the window was made. Refusals set a status
 * that has to be reset before the next step.
 */
#include "storage/window_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/memory_stream.h"

namespace unitdocs {
namespace {

TEST(WindowStream, RefusesEverythingBeyondHigh) {
  auto m = MemoryStream::Create(300);
  std::vector<std::uint8_t> data(200, 0x77);
  m->Write(data.data(), data.size());
  m->Seek(0);
  WindowStream w(std::move(m), 0, 100);
  EXPECT_EQ(w.GetSize(), 100);
  // High is a valid position, just past the last readable byte; 101 is the first one refused.
  w.Seek(100);
  EXPECT_EQ(w.Status(), StreamOk);
  w.Seek(101);
  EXPECT_EQ(w.Status(), StreamReadError);
  w.Reset();
  w.Seek(95);
  std::uint8_t buf[10];
  w.Read(buf, 10);
  EXPECT_EQ(w.Status(), StreamReadError);
  // 95 + 10 passes 100, so the whole read is refused: even the five bytes inside the window come
  // back as 0, not 0x77.
  for (std::uint8_t b : buf) EXPECT_EQ(b, 0);
  w.Reset();
  w.Seek(95);
  w.Write(buf, 6);
  EXPECT_EQ(w.Status(), StreamWriteError);
  w.Reset();
  // There is no seek here: the refused write has to leave the position at 95, where 95 + 5 just
  // reaches 100.
  w.Write(buf, 5);
  EXPECT_EQ(w.Status(), StreamOk);
}

// A view stands for a read that would succeed: none for bytes the window
// refuses to read, though its base holds them in memory.
TEST(WindowStream, ViewsNothingTheWindowWouldNotRead) {
  auto m = MemoryStream::Create(300);
  std::vector<std::uint8_t> data(200, 0x77);
  m->Write(data.data(), data.size());
  m->Seek(0);
  WindowStream w(*m, 0, 100);
  std::uint8_t buf[150];
  w.Read(buf, 150);
  ASSERT_EQ(w.Status(), StreamReadError);
  w.Reset();
  EXPECT_EQ(w.View(0, 150), nullptr);
  EXPECT_EQ(w.View(120, 10), nullptr);
}

TEST(WindowStream, ShowsOneStoredRangeAndLeavesTheStoreAlone) {
  auto store = MemoryStream::Create(100);
  store->Write("topic one|topic two|", 20);
  store->Seek(10);
  {
    // Window position 0 is store byte 10, so the 9 bytes end before the closing "|" at byte 19.
    WindowStream w(*store, 0, 9);
    EXPECT_FALSE(w.OwnsBase());
    EXPECT_EQ(w.GetSize(), 9);
    char text[9];
    w.Read(text, 9);
    EXPECT_EQ(std::string(text, 9), "topic two");
    w.Seek(6);
    w.Read(text, 3);
    EXPECT_EQ(std::string(text, 3), "two");
  }
  EXPECT_EQ(store->GetSize(), 20);
  EXPECT_EQ(store->Status(), StreamOk);
}

TEST(WindowStream, SizeFollowsTheBaseBelowHigh) {
  auto m = MemoryStream::Create(100);
  m->Write("abc", 3);
  m->Seek(0);
  WindowStream w(std::move(m), 1, 50);
  EXPECT_EQ(w.GetPos(), 1);
  EXPECT_EQ(w.GetSize(), 3);
  w.Seek(0);
  EXPECT_EQ(w.Status(), StreamReadError);  // below low
}

}  // namespace
}  // namespace unitdocs
