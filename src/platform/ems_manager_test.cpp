/*
 * One handle is taken through its whole life first; the other tests cover refusals for lack of
 * pages or handles, and the limits that apply before version 4.0.
 */
#include "platform/ems_manager.h"

#include <gtest/gtest.h>

namespace unitdocs {
namespace {

TEST(EmsManager, AllocateReallocateReleaseKeepCountsAndContents) {
  EmsManager ems(8);
  std::uint16_t handle = 0;
  ASSERT_EQ(ems.AllocatePages(3, handle), EmsOk);
  std::uint16_t freePages = 0, totalPages = 0;
  ems.PageCounts(freePages, totalPages);
  EXPECT_EQ(freePages, 5);
  EXPECT_EQ(totalPages, 8);

  std::uint8_t* frame = nullptr;
  ASSERT_EQ(ems.MapPage(handle, 2, frame), EmsOk);
  // The last byte of the page, so the check after resizing covers its far end.
  frame[16383] = 0x5A;
  // The failed call sets frame to null, so the page must be mapped again before it is read.
  EXPECT_EQ(ems.MapPage(handle, 3, frame), EmsLogicalPageOutOfRange);

  ASSERT_EQ(ems.ReallocatePages(handle, 6), EmsOk);
  ASSERT_EQ(ems.MapPage(handle, 2, frame), EmsOk);
  EXPECT_EQ(frame[16383], 0x5A);
  EXPECT_EQ(ems.ReallocatePages(handle, 9), EmsMorePagesThanTotal);
  ASSERT_EQ(ems.ReallocatePages(handle, 1), EmsOk);
  ems.PageCounts(freePages, totalPages);
  // One page of 8 is still owned.
  EXPECT_EQ(freePages, 7);

  ASSERT_EQ(ems.ReleasePages(handle), EmsOk);
  ems.PageCounts(freePages, totalPages);
  EXPECT_EQ(freePages, 8);
  EXPECT_EQ(ems.ReleasePages(handle), EmsInvalidHandle);
  EXPECT_EQ(ems.OpenHandles(), 0);
}

TEST(EmsManager, RefusesWhatItCannotGive) {
  EmsManager ems(4, 0x40, 2);
  std::uint16_t a = 0, b = 0, c = 0;
  EXPECT_EQ(ems.AllocatePages(5, a), EmsMorePagesThanTotal);
  ASSERT_EQ(ems.AllocatePages(3, a), EmsOk);
  // One page is left. The refusal takes no handle, so the next call can still get the second one.
  EXPECT_EQ(ems.AllocatePages(2, b), EmsMorePagesThanFree);
  ASSERT_EQ(ems.AllocatePages(0, b), EmsOk);  // zero pages are allowed from 4.0 on
  // A page is free, but both handles are in use, one of them with no pages.
  EXPECT_EQ(ems.AllocatePages(1, c), EmsNoMoreHandles);
  EXPECT_EQ(ems.ReallocatePages(b, 2), EmsMorePagesThanFree);
}

TEST(EmsManager, BeforeVersion4AllocationsCannotBeResized) {
  // 0x32 is version 3.2 in BCD.
  EmsManager ems(4, 0x32);
  std::uint16_t handle = 0;
  EXPECT_EQ(ems.AllocatePages(0, handle), EmsZeroPagesRequested);
  ASSERT_EQ(ems.AllocatePages(2, handle), EmsOk);
  EXPECT_EQ(ems.ReallocatePages(handle, 3), EmsUndefinedFunction);
  EXPECT_EQ(ems.HandlePages(handle), 2);
}

}  // namespace
}  // namespace unitdocs
