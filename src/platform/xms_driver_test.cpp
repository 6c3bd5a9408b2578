/*
 * Exercises the driver through its public calls, checking the returned value and the code in bl.
 * Each test builds its own small driver, so handles and totals do not carry over between tests.
 * Within a test the steps build on one another: sizes, contents and lock counts left by one call
 * are what the next expects. Since successful calls leave bl alone, it is reset where an old code
 * could make a check pass by accident.
 */
#include "platform/xms_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cstring>

namespace unitdocs {
namespace {

TEST(XmsDriver, AllocationsCountAgainstTheCapacity) {
  XmsDriver xms(10, 2);
  std::uint8_t bl = 0;
  std::uint16_t total = 0;
  EXPECT_EQ(xms.QueryFreeMemory(total, bl), 10);
  std::uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(xms.AllocateBlock(6, a, bl), 1);
  // After 6 of 10 KB are taken, 4 remain, so 5 is refused and b is left without a block until the
  // next request.
  EXPECT_EQ(xms.AllocateBlock(5, b, bl), 0);
  EXPECT_EQ(bl, XmsAllMemoryAllocated);
  ASSERT_EQ(xms.AllocateBlock(4, b, bl), 1);
  bl = 0;
  EXPECT_EQ(xms.QueryFreeMemory(total, bl), 0);
  EXPECT_EQ(bl, XmsAllMemoryAllocated);
  // Zero KB fits even a full driver, so this request gets past the capacity check and fails
  // because both handles are taken.
  EXPECT_EQ(xms.AllocateBlock(0, c, bl), 0);
  EXPECT_EQ(bl, XmsAllHandlesUsed);

  EXPECT_EQ(xms.ReallocateBlock(a, 7, bl), 0);
  EXPECT_EQ(bl, XmsAllMemoryAllocated);
  ASSERT_EQ(xms.ReallocateBlock(a, 2, bl), 1);
  // The blocks now hold 2 and 4 KB, leaving 4 of 10; once the first is freed, 6 are left.
  EXPECT_EQ(xms.QueryFreeMemory(total, bl), 4);
  ASSERT_EQ(xms.FreeBlock(a, bl), 1);
  EXPECT_EQ(xms.FreeBlock(a, bl), 0);
  EXPECT_EQ(bl, XmsInvalidHandle);
  EXPECT_EQ(xms.QueryFreeMemory(total, bl), 6);
}

TEST(XmsDriver, MovesBetweenConventionalMemoryAndBlocks) {
  XmsDriver xms(4);
  std::uint8_t bl = 0;
  std::uint16_t h = 0;
  ASSERT_EQ(xms.AllocateBlock(2, h, bl), 1);
  std::uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(xms.MoveBlock({6, 0, 0, h, 1021}, data, bl), 1);  // across the first KB's end
  ASSERT_EQ(xms.ReallocateBlock(h, 3, bl), 1);                // contents survive resizing
  std::uint8_t back[8] = {};
  // The conventional offset of 2 shows that offsets count from the passed pointer on that side
  // too.
  ASSERT_EQ(xms.MoveBlock({6, h, 1021, 0, 2}, back, bl), 1);
  EXPECT_EQ(std::memcmp(back + 2, data, 6), 0);
  // Block to block.
  ASSERT_EQ(xms.MoveBlock({4, h, 1021, h, 0}, nullptr, bl), 1);
  ASSERT_EQ(xms.MoveBlock({4, h, 0, 0, 0}, back, bl), 1);
  EXPECT_EQ(std::memcmp(back, data, 4), 0);

  // What a shrink gives up comes back as zeros when the block grows again,
  // in the same block and in the next one allocated.
  std::vector<std::uint8_t> full(4096, 0xAB), read(4096, 0xFF);
  ASSERT_EQ(xms.ReallocateBlock(h, 4, bl), 1);
  ASSERT_EQ(xms.MoveBlock({4096, 0, 0, h, 0}, full.data(), bl), 1);
  // Where pages are 4096 bytes, this shrink gives none back, so the zeros found after growing
  // again come from the driver's own clearing.
  ASSERT_EQ(xms.ReallocateBlock(h, 1, bl), 1);
  ASSERT_EQ(xms.ReallocateBlock(h, 4, bl), 1);
  ASSERT_EQ(xms.MoveBlock({4096, h, 0, 0, 0}, read.data(), bl), 1);
  EXPECT_EQ(std::count(read.begin(), read.begin() + 1024, 0xAB), 1024);
  EXPECT_EQ(std::count(read.begin() + 1024, read.end(), 0), 3072);
  ASSERT_EQ(xms.FreeBlock(h, bl), 1);
  ASSERT_EQ(xms.AllocateBlock(4, h, bl), 1);
  // The buffer still starts with 1024 bytes of 0xAB from the previous read, so a count of 4096
  // zeros proves that the new block overwrote them.
  ASSERT_EQ(xms.MoveBlock({4096, h, 0, 0, 0}, read.data(), bl), 1);
  EXPECT_EQ(std::count(read.begin(), read.end(), 0), 4096);
}

TEST(XmsDriver, MoveChecksLengthHandlesAndBounds) {
  XmsDriver xms(4);
  std::uint8_t bl = 0;
  std::uint16_t h = 0;
  ASSERT_EQ(xms.AllocateBlock(1, h, bl), 1);
  std::uint8_t data[4] = {};
  // Each record breaks one rule. Handle 9 lies within the default 32 but was not allocated, and
  // offset 1025 is one past the last offset a 1024-byte block accepts.
  struct Case {
    XmsMoveRecord record;
    std::uint8_t error;
  } cases[] = {
      {{3, 0, 0, h, 0}, XmsInvalidLength},
      {{2, 0, 0, 9, 0}, XmsInvalidDestHandle},
      {{2, 9, 0, 0, 0}, XmsInvalidSourceHandle},
      {{2, h, 1025, 0, 0}, XmsInvalidSourceOffset},
      {{2, 0, 0, h, 1025}, XmsInvalidDestOffset},
      {{4, 0, 0, h, 1022}, XmsInvalidLength},  // runs past the block's end
  };
  for (const Case& c : cases) {
    bl = 0;
    EXPECT_EQ(xms.MoveBlock(c.record, data, bl), 0);
    EXPECT_EQ(bl, c.error);
  }
}

TEST(XmsDriver, ALockedBlockShowsItsBytesAndNeitherMovesNorShrinks) {
  XmsDriver xms(8);
  std::uint8_t bl = 0;
  std::uint16_t h = 0, other = 0;
  ASSERT_EQ(xms.AllocateBlock(2, h, bl), 1);
  ASSERT_EQ(xms.AllocateBlock(1, other, bl), 1);
  std::uint8_t data[4] = {9, 8, 7, 6};
  ASSERT_EQ(xms.MoveBlock({4, 0, 0, h, 1500}, data, bl), 1);

  std::uint8_t* at = nullptr;
  std::uint8_t* again = nullptr;
  ASSERT_EQ(xms.LockBlock(h, at, bl), 1);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(std::memcmp(at + 1500, data, 4), 0);
  ASSERT_EQ(xms.LockBlock(h, again, bl), 1);  // locks count per handle
  EXPECT_EQ(again, at);
  EXPECT_EQ(xms.LockCount(h), 2);
  EXPECT_EQ(xms.LockCount(other), 0);

  // While any lock is held the block keeps its place and its size.
  for (std::uint16_t kb : {1, 2, 3}) {
    bl = 0;
    // The sizes cover a shrink, no change and a growth. With 3 of 8 KB in use the growth would
    // fit, so the lock alone causes the refusal.
    EXPECT_EQ(xms.ReallocateBlock(h, kb, bl), 0);
    EXPECT_EQ(bl, XmsBlockLocked) << kb << " KB";
  }
  bl = 0;
  EXPECT_EQ(xms.FreeBlock(h, bl), 0);
  EXPECT_EQ(bl, XmsBlockLocked);
  EXPECT_EQ(xms.BlockKb(h), 2);
  ASSERT_EQ(xms.ReallocateBlock(other, 3, bl), 1);  // other blocks are not held

  // Moves still reach a locked block, and show through the address.
  std::uint8_t more[2] = {1, 2};
  ASSERT_EQ(xms.MoveBlock({2, 0, 0, h, 0}, more, bl), 1);
  // The address from the first lock is still current, because a move writes straight into the
  // block's mapping.
  EXPECT_EQ(at[0], 1);
  EXPECT_EQ(at[1], 2);

  ASSERT_EQ(xms.UnlockBlock(h, bl), 1);
  // Two locks were taken and one returned, so the count is 1 and the block is still pinned.
  EXPECT_EQ(xms.ReallocateBlock(h, 3, bl), 0);  // one lock is still held
  ASSERT_EQ(xms.UnlockBlock(h, bl), 1);
  bl = 0;
  EXPECT_EQ(xms.UnlockBlock(h, bl), 0);
  EXPECT_EQ(bl, XmsBlockNotLocked);
  ASSERT_EQ(xms.ReallocateBlock(h, 3, bl), 1);
  ASSERT_EQ(xms.FreeBlock(h, bl), 1);

  // An unknown or freed handle cannot be locked or unlocked.
  for (std::uint16_t bad : {std::uint16_t{0}, h, std::uint16_t{99}}) {
    bl = 0;
    // Starting from a non-null pointer shows that a failed lock clears the address itself. The
    // handles tried are 0, one already freed and one beyond the table of 32.
    at = data;
    EXPECT_EQ(xms.LockBlock(bad, at, bl), 0);
    EXPECT_EQ(bl, XmsInvalidHandle);
    EXPECT_EQ(at, nullptr);
    bl = 0;
    EXPECT_EQ(xms.UnlockBlock(bad, bl), 0);
    EXPECT_EQ(bl, XmsInvalidHandle);
  }
}

TEST(XmsDriver, LockCountStopsAt255) {
  XmsDriver xms(1);
  std::uint8_t bl = 0;
  std::uint16_t h = 0;
  ASSERT_EQ(xms.AllocateBlock(1, h, bl), 1);
  std::uint8_t* at = nullptr;
  // The count goes from 0 to 255 here, the highest value its 8 bits hold.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(xms.LockBlock(h, at, bl), 1) << i;
  EXPECT_EQ(xms.LockBlock(h, at, bl), 0);
  EXPECT_EQ(bl, XmsLockCountOverflow);
  // The refused lock left the count at 255 instead of wrapping it to 0.
  EXPECT_EQ(xms.LockCount(h), 255);
}

}  // namespace
}  // namespace unitdocs
