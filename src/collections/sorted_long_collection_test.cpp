/*
 * Checks the pivot generator, the key-ordered collection and the free SortBy against small
 * hand-made items. Most collection tests go through Keyed, whose CompareKeys also records how
 * often it ran and whether a sort was under way. Items are owned by the test, as locals or in the
 * vector that Fill returns, and must outlive the use of the collection.
 */
#include "collections/sorted_long_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace unitdocs {
namespace {

struct Item {
  int key;
  // Tells items with equal keys apart; it takes no part in the ordering.
  int id;
};

// Items keyed by an integer; the test keeps the items, the collection borrows.
class Keyed final : public SortedLongCollection<Item*, int, KeepItems> {
 public:
  Keyed() : SortedLongCollection(0, 16) {}
  int CompareKeys(int a, int b) const override {
    ++compares;
    // Kept in a field because Sorting() is false again by the time Sort returns.
    if (Sorting()) sawSorting = true;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  int ItemKey(Item* item) const override { return item->key; }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (Item* item : *this) ids.push_back(item->id);
    return ids;
  }
  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (Item* item : *this) keys.push_back(item->key);
    return keys;
  }
  mutable long compares = 0;
  mutable bool sawSorting = false;
};

TEST(SortRandom, FollowsTheLinearCongruentialSequenceFromSeedZero) {
  SortRandom random;
  std::vector<int> drawn;
  for (int i = 0; i < 6; ++i) drawn.push_back(random.Random(1000));
  // The seed goes 0, 1, 134775814, so the first two results are 1000 div 2^32 = 0 and 134775814000
  // div 2^32 = 31.
  EXPECT_EQ(drawn, (std::vector<int>{0, 31, 861, 202, 272, 671}));
  EXPECT_EQ(random.Random(0), 0);
}

TEST(SortedLongCollection, FindKeyOnEmptyGivesZero) {
  Keyed c;
  // A value no search can give, so the 0 below must have been written by FindKey although nothing
  // was found.
  std::int32_t index = -5;
  EXPECT_FALSE(c.FindKey(7, index));
  EXPECT_EQ(index, 0);
}

TEST(SortedLongCollection, InsertKeepsKeyOrderAndDropsEqualKeys) {
  Item a{5, 1}, b{2, 2}, c{9, 3}, again{5, 4};
  Keyed s;
  for (Item* x : {&a, &b, &c, &again}) s.Insert(x);
  EXPECT_EQ(s.Ids(), (std::vector<int>{2, 1, 3}));
  std::int32_t index;
  EXPECT_TRUE(s.FindKey(9, index));
  EXPECT_EQ(index, 2);
  // Key 6 belongs between 5 at position 1 and 9 at position 2. The index equals that of the search
  // for 9, so only the return value tells a hit from an insertion point.
  EXPECT_FALSE(s.FindKey(6, index));
  EXPECT_EQ(index, 2);
}

TEST(SortedLongCollection, DuplicatesGoInFrontOfEqualKeys) {
  Item a{5, 1}, b{5, 2}, low{1, 3};
  Keyed s;
  s.AllowDuplicates = true;
  s.Insert(&low);
  s.Insert(&a);
  s.Insert(&b);
  EXPECT_EQ(s.Ids(), (std::vector<int>{3, 2, 1}));
}

TEST(SortedLongCollection, IndexOfWithAndWithoutDuplicates) {
  Item a{5, 1}, b{5, 2}, c{7, 3}, stranger{5, 4}, absent{6, 5};
  Keyed plain;
  plain.Insert(&a);
  plain.Insert(&c);
  EXPECT_EQ(plain.IndexOf(&stranger), 0);  // its key is stored
  EXPECT_EQ(plain.IndexOf(&absent), -1);
  EXPECT_EQ(plain.IndexOf(&c), 1);

  Keyed dup;
  dup.AllowDuplicates = true;
  for (Item* x : {&a, &b, &c}) dup.Insert(x);  // order b, a, c
  EXPECT_EQ(dup.IndexOf(&a), 1);
  EXPECT_EQ(dup.IndexOf(&b), 0);
  // The key 5 is found, but the scan from its first position compares pointers and runs off the
  // end; for absent the key search itself already fails.
  EXPECT_EQ(dup.IndexOf(&stranger), -1);
  EXPECT_EQ(dup.IndexOf(&absent), -1);
}

// Fills a collection by plain appends, as tables filled first and sorted once are.
std::vector<std::unique_ptr<Item>> Fill(Keyed& s, const std::vector<int>& keys) {
  std::vector<std::unique_ptr<Item>> items;
  for (int key : keys) {
    // The id is the position at which the item was appended, since size() is read before the push.
    items.push_back(std::make_unique<Item>(Item{key, static_cast<int>(items.size())}));
    // The qualified name bypasses the sorted override, which would place the item by key and drop
    // equal keys.
    s.LongCollection::Insert(items.back().get());
  }
  return items;
}

TEST(SortedLongCollection, SortOrdersByKeyWithSortingSet) {
  std::vector<int> keys;
  // 7919 and 500 share no factor, so the keys are 0 to 499 once each, out of order: 0, 419, 338
  // and so on.
  for (int i = 0; i < 500; ++i) keys.push_back((i * 7919) % 500);
  Keyed s;
  auto items = Fill(s, keys);
  SortRandom random;
  s.Sort(random);
  EXPECT_TRUE(s.sawSorting);
  EXPECT_FALSE(s.Sorting());
  std::vector<int> expected(500);
  for (int i = 0; i < 500; ++i) expected[i] = i;
  EXPECT_EQ(s.Keys(), expected);
}

TEST(SortedLongCollection, SortOfEmptyAndSingleChangesNothing) {
  Keyed empty;
  SortRandom random;
  empty.Sort(random);
  EXPECT_EQ(empty.Count(), 0);
  // The range runs from 0 to -1, so the sort loop is never entered; a draw here would shift the
  // pivots of later sorts.
  EXPECT_EQ(random.Seed, 0u);  // nothing drawn
  Keyed one;
  auto items = Fill(one, {4});
  one.Sort(random);
  EXPECT_EQ(one.Ids(), (std::vector<int>{0}));
}

TEST(SortedLongCollection, EqualKeysEndInTheSameOrderOnEveryRun) {
  std::vector<int> keys;
  for (int i = 0; i < 300; ++i) keys.push_back(i % 7);
  std::vector<int> first;
  for (int run = 0; run < 2; ++run) {
    SortRandom random;  // each run starts with seed 0
    Keyed warmUp, s;
    auto warmItems = Fill(warmUp, {3, 1, 2});
    warmUp.Sort(random);  // an earlier sort of the run draws first
    auto items = Fill(s, keys);
    s.Sort(random);
    auto sortedKeys = s.Keys();
    ASSERT_TRUE(std::is_sorted(sortedKeys.begin(), sortedKeys.end()));
    if (run == 0)
      first = s.Ids();
    else
      EXPECT_EQ(s.Ids(), first);
  }
  // The order of equal keys depends on the pivots, which a fresh generator
  // at another point of its sequence does not repeat.
  SortRandom other;
  // One draw moves the seed one step. The warm-up above draws twice, for ranges of three and two
  // items, so the two sorts of the same keys start from different seeds.
  other.Random(1);
  Keyed s;
  auto items = Fill(s, keys);
  s.Sort(other);
  EXPECT_NE(s.Ids(), first);
}

TEST(SortedLongCollection, LongRunsOfEqualKeysStayBalanced) {
  const int n = 50000;
  Keyed s;
  auto items = Fill(s, std::vector<int>(n, 42));
  SortRandom random;
  s.Sort(random);
  // Balanced parts cost about n log2 n comparisons; unbalanced ones n^2 / 2.
  EXPECT_LT(s.compares, static_cast<long>(3 * n * std::log2(n)));
}

TEST(SortBy, SortsAnyCollectionByTheCallersComparison) {
  LongCollection<std::intptr_t> c(0, 8);
  for (std::intptr_t x : {3, 9, 1, 7}) c.Insert(x);
  SortRandom random;
  // The signs are reversed, so larger numbers come first.
  SortBy(c, random, [](std::intptr_t a, std::intptr_t b) { return a > b ? -1 : a < b ? 1 : 0; });
  EXPECT_EQ(std::vector<std::intptr_t>(c.begin(), c.end()), (std::vector<std::intptr_t>{9, 7, 3, 1}));
}

}  // namespace
}  // namespace unitdocs
