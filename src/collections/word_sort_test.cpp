#include "collections/word_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace unitdocs {
namespace {

// Sorted in place with ties broken by the first place, the keys must come
// in the order of a stable comparison sort.
void ExpectStableOrder(const std::vector<std::uint64_t>& keys, const std::string& label) {
  std::vector<std::uint32_t> want(keys.size());
  std::iota(want.begin(), want.end(), 0u);
  std::stable_sort(want.begin(), want.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::pair<std::uint64_t, std::uint32_t>> items;
  for (std::uint32_t i = 0; i < keys.size(); ++i) items.emplace_back(keys[i], i);
  std::reverse(items.begin(), items.end());  // ties not already in order
  SortByWordInPlace(
      items.data(), items.size(), [](const std::pair<std::uint64_t, std::uint32_t>& item) { return item.first; },
      [](const std::pair<std::uint64_t, std::uint32_t>& a, const std::pair<std::uint64_t, std::uint32_t>& b) {
        return a.second < b.second;
      });
  std::vector<std::uint32_t> inPlace;
  for (const auto& item : items) inPlace.push_back(item.second);
  ASSERT_EQ(inPlace, want) << label;
}

TEST(WordSort, GivesTheStableComparisonOrder) {
  ExpectStableOrder({}, "none");
  ExpectStableOrder({5}, "one");
  ExpectStableOrder({UINT64_MAX, 0, INT64_MAX, 1, UINT64_MAX, 0}, "extremes");
  std::uint32_t seed = 3;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint64_t>(seed >> 8);
  };
  // Sizes around the cut-over to comparison sorting, keys that differ in
  // the low byte only, in the high byte only, in every byte, or not at all,
  // with many keys equal.
  for (std::size_t n : {31u, 32u, 33u, 257u, 5000u}) {
    std::vector<std::uint64_t> low, high, all, same, offsets;
    for (std::size_t i = 0; i < n; ++i) {
      low.push_back(0x1234567800000000u | (next() % 7));
      high.push_back((next() % 5) << 56 | 0xABu);
      all.push_back(next() << 40 ^ next() << 20 ^ next());
      same.push_back(42);
      offsets.push_back(i % 3 == 0 ? std::uint64_t{INT64_MAX} : next() % 100000);  // no text: last
    }
    const std::string size = " " + std::to_string(n);
    ExpectStableOrder(low, "low byte" + size);
    ExpectStableOrder(high, "high byte" + size);
    ExpectStableOrder(all, "every byte" + size);
    ExpectStableOrder(same, "one key" + size);
    ExpectStableOrder(offsets, "offsets" + size);
  }
}

// Two words: the order of a stable sort by the pair, long runs of equal
// first words included (dealt again by the second word), and second words
// that share their high bytes within such a run.
TEST(WordSort, TwoWordsGiveTheStableOrderOfThePair) {
  struct Item {
    std::uint64_t First, Second;
    std::uint32_t Place;
  };
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint64_t>(seed >> 8);
  };
  for (std::size_t n : {2u, 33u, 5000u}) {
    std::vector<Item> items;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint64_t first = i % 4 == 0 ? next() : 0x5457494E444F5730u + next() % 3;  // runs of shared first words
      const std::uint64_t second = i % 2 == 0 ? 0x3030303100020000u | (next() % 5) : next() << 32 | next();
      items.push_back(Item{first, second, i});
    }
    std::vector<Item> want = items;
    std::stable_sort(want.begin(), want.end(), [](const Item& a, const Item& b) {
      return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    std::reverse(items.begin(), items.end());  // ties not already in order
    SortByTwoWordsInPlace(
        items.data(), items.size(), [](const Item& item) { return item.First; },
        [](const Item& item) { return item.Second; }, [](const Item& a, const Item& b) { return a.Place < b.Place; });
    std::vector<std::uint32_t> got, expected;
    for (const Item& item : items) got.push_back(item.Place);
    for (const Item& item : want) expected.push_back(item.Place);
    ASSERT_EQ(got, expected) << n << " items";
  }
}

}  // namespace
}  // namespace unitdocs
