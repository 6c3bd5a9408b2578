/*
 * Exercises the collection through its public calls: growth, index checks, replacement, disposal
 * and visiting order, plus the block allocator beneath it. Cases that end the run go through a
 * helper that turns the thrown RunEnd into its exit code, so the collection can be inspected
 * afterwards. Disposal cases hand items a pointer to a local counter, which must therefore outlive
 * every item that reports to it.
 */
#include "collections/long_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace unitdocs {
namespace {

// Counts its own destruction, so tests see what a collection disposed.
struct Tracked {
  explicit Tracked(int* disposed) : disposed(disposed) {}
  ~Tracked() { ++*disposed; }
  int* disposed;
};

// Gives 0 when action returns normally, so a missing error shows up as a mismatch with 213 or 214;
// an exception other than RunEnd passes through.
int RunErrorOf(auto&& action) {
  try {
    action();
  } catch (const RunEnd& end) {
    EXPECT_TRUE(end.IsRuntimeError());
    return end.ExitCode();
  }
  return 0;
}

using Ints = LongCollection<std::intptr_t>;

TEST(LongCollection, GrowsByExactlyGrowth) {
  Ints c(0, 128);
  EXPECT_EQ(c.Capacity(), 0);
  EXPECT_EQ(c.begin(), nullptr);
  c.Insert(1);
  EXPECT_EQ(c.Capacity(), 128);
  for (int i = 2; i <= 128; ++i) c.Insert(i);
  EXPECT_EQ(c.Capacity(), 128);
  c.Insert(129);
  EXPECT_EQ(c.Capacity(), 256);
  EXPECT_EQ(c.Count(), 129);
  for (int i = 0; i < 129; ++i) ASSERT_EQ(c.ItemAt(i), i + 1);
}

TEST(LongCollection, FixedCapacityOverflowIsRunError214) {
  Ints c(3, 0);
  for (int i = 0; i < 3; ++i) c.Insert(i);
  // With Growth 0 the array is not enlarged, and Fail(-2) gives 212 + 2 = 214 before any slot or
  // the count changes.
  EXPECT_EQ(RunErrorOf([&] { c.Insert(3); }), 214);
  EXPECT_EQ(c.Count(), 3);
}

TEST(LongCollection, BadIndicesAreRunError213) {
  Ints c(4, 4);
  c.Insert(10);
  c.Insert(20);
  EXPECT_EQ(RunErrorOf([&] { c.InsertAt(3, 0); }), 213);
  EXPECT_EQ(RunErrorOf([&] { c.InsertAt(-1, 0); }), 213);
  EXPECT_EQ(RunErrorOf([&] { c.ItemAt(2); }), 213);
  EXPECT_EQ(RunErrorOf([&] { c.ItemAt(-1); }), 213);
  c.InsertAt(2, 30);  // Count appends
  c.InsertAt(0, 5);
  EXPECT_EQ(std::vector<std::intptr_t>(c.begin(), c.end()), (std::vector<std::intptr_t>{5, 10, 20, 30}));
}

TEST(LongCollection, PutAtOutsideTheRangeChangesNothing) {
  Ints c(2, 2);
  c.Insert(1);
  c.PutAt(1, 99);
  c.PutAt(-1, 99);
  c.PutAt(0, 7);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.ItemAt(0), 7);
}

TEST(LongCollection, SetCapacityNeverDropsItems) {
  Ints c(10, 0);
  for (int i = 0; i < 5; ++i) c.Insert(i);
  // The request for 2 is raised to Count, so the array shrinks from 10 slots to 5.
  c.SetCapacity(2);
  EXPECT_EQ(c.Capacity(), 5);
  c.SetCapacity(50);
  EXPECT_EQ(c.Capacity(), 50);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.ItemAt(i), i);
}

TEST(LongCollection, IndexOfFindsTheFirstEqualPointer) {
  int disposed = 0;
  Tracked a(&disposed), b(&disposed);
  // The items live on the stack, so the default disposal, which deletes pointers, must not be used
  // here.
  LongCollection<Tracked*, KeepItems> c(0, 4);
  c.Insert(&b);
  c.Insert(&a);
  c.Insert(&a);
  EXPECT_EQ(c.IndexOf(&a), 1);
  EXPECT_EQ(c.IndexOf(&b), 0);
  EXPECT_EQ(c.IndexOf(nullptr), -1);
}

TEST(LongCollection, ClearForgetsAndDestroyDisposes) {
  int disposed = 0;
  Tracked* a = new Tracked(&disposed);
  Tracked* b = new Tracked(&disposed);
  {
    LongCollection<Tracked*> c(0, 2);
    c.Insert(a);
    c.Insert(b);
    // Count is 0 from here on, so the destructor finds nothing to dispose and both items are still
    // the test's to delete.
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
  }
  EXPECT_EQ(disposed, 0);
  delete a;
  delete b;
  // The two deletes above were counted as well.
  disposed = 0;
  {
    LongCollection<Tracked*> c(0, 2);
    c.Insert(new Tracked(&disposed));
    c.Insert(nullptr);
    c.Insert(new Tracked(&disposed));
  }
  EXPECT_EQ(disposed, 2);
}

TEST(LongCollection, DisposeAllOverManyItemsSkipsNull) {
  int disposed = 0;
  LongCollection<Tracked*> c(0, 4096);
  const int n = 70000;
  for (int i = 0; i < n; ++i) c.Insert(i % 1000 == 0 ? nullptr : new Tracked(&disposed));
  c.DisposeAll();
  EXPECT_EQ(c.Count(), 0);
  // Nulls sit at 0, 1000, .. 69000, which makes 70 of them, so 69930 items are counted.
  EXPECT_EQ(disposed, n - n / 1000);
}

TEST(LongCollection, ForEachItemVisitsInIndexOrder) {
  Ints c(0, 8);
  int calls = 0;
  c.ForEachItem([&](std::intptr_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < 5; ++i) c.Insert(i * i);
  std::vector<std::intptr_t> seen;
  c.ForEachItem([&](std::intptr_t x) { seen.push_back(x); });
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{0, 1, 4, 9, 16}));
}

TEST(LargeBlock, ResizesWithinThePowerOfTwoKeepTheBlockAndAllResizesKeepTheBytes) {
  auto* block = static_cast<std::uint8_t*>(LargeAlloc(40));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 40; ++i) block[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(LargeResize(block, 40, 64), block);
  EXPECT_EQ(LargeResize(block, 64, 33), block);
  std::size_t size = 33;
  for (std::size_t next : {std::size_t{65}, std::size_t{5000}, std::size_t{20}, std::size_t{100000}}) {
    block = static_cast<std::uint8_t*>(LargeResize(block, size, next));
    ASSERT_NE(block, nullptr);
    size = next;
    // Only the first 20 bytes survive every step, because the shrink to 20 gives up the rest.
    for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(block[i], i + 1) << "after resizing to " << next;
  }
  LargeFree(block, size);
}

TEST(LongCollection, InsertAtZeroOfALargeArrayShiftsEverySlotByOne) {
  Ints c(0, 20000);
  const int n = 40000;  // well over 64 KB of slots
  for (int i = 0; i < n; ++i) c.Insert(i);
  // The 40000 slots are full, so this grows the array to 60000 and then moves every item; source
  // and destination overlap in all but one slot, so a copy in the wrong direction would repeat
  // items.
  c.InsertAt(0, -1);
  ASSERT_EQ(c.Count(), n + 1);
  EXPECT_EQ(c.ItemAt(0), -1);
  for (int i = 0; i < n; ++i) ASSERT_EQ(c.ItemAt(i + 1), i);
}

}  // namespace
}  // namespace unitdocs
