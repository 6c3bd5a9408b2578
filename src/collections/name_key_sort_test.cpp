#include "collections/name_key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace unitdocs {
namespace {

// The radix sort must give exactly the order of a stable comparison sort by
// CompareNameKeys: the same keys in the same places, equal keys in their
// original order.
void ExpectComparisonOrder(const std::vector<std::string>& keys, const std::string& label) {
  std::vector<std::uint32_t> want(keys.size());
  std::iota(want.begin(), want.end(), 0u);
  std::vector<std::uint32_t> got = want;
  std::stable_sort(want.begin(), want.end(),
                   [&keys](std::uint32_t a, std::uint32_t b) { return CompareNameKeys(keys[a], keys[b]) < 0; });
  SortByNameKey(got.data(), got.size(), [&keys](std::uint32_t i) { return std::string_view(keys[i]); });
  ASSERT_EQ(got, want) << label;
}

std::uint32_t Next(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// n keys made of bytes from alphabet, lengths 0 .. maxLength, behind a
// common prefix.
std::vector<std::string> RandomKeys(std::size_t n, const std::string& prefix, const std::string& alphabet,
                                    std::size_t maxLength, std::uint32_t seed) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i) {
    std::string key = prefix;
    std::size_t length = Next(seed) % (maxLength + 1);
    for (std::size_t k = 0; k < length; ++k) key += alphabet[Next(seed) % alphabet.size()];
    keys.push_back(key);
  }
  return keys;
}

TEST(SortByNameKey, GivesTheStableComparisonOrder) {
  std::string high;
  for (int c = 126; c < 256; ++c) high += static_cast<char>(c);
  const std::string withZero("A\0B", 3);
  const std::vector<std::vector<std::string>> tables = {
      {},
      {"ONLY"},
      {"B", "A"},
      {"", "A", "", "B", ""},                                // empty keys, several of them
      {"AB", "A", "ABC", "", "AB", "A"},                     // prefixes of each other, equal keys
      {"A\xFF", "A\x80", "A", "A\x7F", "\xE9T", "ZZ", "\x81"},  // bytes above 127 sort after ASCII
      {withZero, "A", std::string("A\0", 2), "AB", withZero},  // a zero byte is not the end of a key
      {"ABCDEFGH", "ABCDEFG", "ABCDEFGHI", "ABCDEFGH", "ABCDEFGHA", "ABCDEFGH\x01"},  // around a word's end
  };
  for (std::size_t t = 0; t < tables.size(); ++t) ExpectComparisonOrder(tables[t], "table " + std::to_string(t));

  // Sizes around the cut-over to comparison sorting, where one table goes
  // by buckets and the next by comparisons.
  for (std::size_t n : {31u, 32u, 33u, 34u, 64u, 65u, 300u}) {
    ExpectComparisonOrder(RandomKeys(n, "", "AB", 3, 1u + static_cast<std::uint32_t>(n)), "few letters " + std::to_string(n));
    ExpectComparisonOrder(RandomKeys(n, "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", 12, 7u * static_cast<std::uint32_t>(n)),
                          "identifiers " + std::to_string(n));
  }
}

TEST(SortByNameKey, LongCommonPrefixesAndManyEqualKeys) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Keys that agree far beyond the first words, at and off word boundaries.
  for (std::size_t prefix : {7u, 8u, 15u, 16u, 17u, 40u, 250u}) {
    ExpectComparisonOrder(RandomKeys(2000, std::string(prefix, 'Q'), "XY", 20, 11u + static_cast<std::uint32_t>(prefix)),
                          "prefix " + std::to_string(prefix));
  }
  // A bucket, more than a comparison sort takes, whose keys share seven
  // bytes and go on from there, with one that ends right at the word's end
  // and another that begins with it: they meet in a comparison sort one
  // word further on.
  for (std::size_t wordEnd : {8u, 16u}) {
    const std::string base(wordEnd - 1, 'Z');
    std::vector<std::string> keys;
    for (int n = 0; n < 40; ++n) keys.push_back(base + static_cast<char>('A' + n % 26) + std::to_string(n));
    keys.push_back(base + "Z");
    keys.push_back(base + "ZA");
    ExpectComparisonOrder(keys, "key ending at byte " + std::to_string(wordEnd));
  }
  // Every byte value, with lengths short enough that many keys are equal.
  ExpectComparisonOrder(RandomKeys(5000, "", all, 2, 99u), "all bytes");
  // One key repeated: everything stays where it was.
  ExpectComparisonOrder(std::vector<std::string>(1000, "SAME"), "one key");
  ExpectComparisonOrder(std::vector<std::string>(1000, ""), "empty keys");
  // Names as the run makes them: a letter and a number, in every order.
  std::vector<std::string> numbered;
  for (int i = 0; i < 20000; ++i) numbered.push_back("C" + std::to_string((i * 7919) % 20000));
  ExpectComparisonOrder(numbered, "numbered");
}

}  // namespace
}  // namespace unitdocs
