/*
 * Checks that names get indices in order of first appearance, are found without regard to case and
 * keep their first spelling. Each pool starts with capacity 0, so its first new name also builds
 * the hash. Indices count up from 0, so an expected number depends on the Intern calls before it,
 * and a new call in the middle of a test shifts the later ones. The comparison helpers are held
 * against NameKey's upper-cased text, since both ways must give the same answer.
 */
#include "collections/name_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "util/run_end.h"

namespace unitdocs {
namespace {

TEST(NamePool, InternKeepsTheFirstSpelling) {
  NamePool pool(0, 128);
  EXPECT_EQ(pool.Intern("Foo"), 0);
  EXPECT_EQ(pool.Intern("Bar"), 1);
  EXPECT_EQ(pool.Intern("FOO"), 0);
  EXPECT_EQ(pool.Intern("foo"), 0);
  EXPECT_EQ(pool.Intern(""), 2);
  EXPECT_EQ(pool.Intern("Baz"), 3);
  EXPECT_EQ(pool.NameText(0), "Foo");
  EXPECT_EQ(pool.NameText(2), "");
  EXPECT_EQ(pool.NameText(1), "Bar");
  EXPECT_EQ(pool.Count(), 4);
  EXPECT_EQ(pool.NameKeyText(0), "FOO");
  EXPECT_EQ(pool.NameKeyText(2), "");

  // Index 0 must not be mistaken for "not interned", which is -1.
  NamePool emptyFirst(0, 128);  // the empty name before any other
  EXPECT_EQ(emptyFirst.Intern(""), 0);
  EXPECT_EQ(emptyFirst.NameKeyText(0), "");
  EXPECT_EQ(emptyFirst.Lookup(""), 0);
}

TEST(NamePool, NoNameIsEmptyAndUnknownIndicesAreRunError213) {
  NamePool pool(0, 128);
  pool.Intern("X");
  EXPECT_EQ(pool.NameText(NoName), "");
  // With one name stored, 1 is the first index past the end and -2 lies just below NoName, which
  // alone skips the range check.
  for (NameId bad : {1, 5, -2}) {
    try {
      pool.NameText(bad);
      ADD_FAILURE() << bad;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 213);
    }
  }
}

TEST(NamePool, LookupFindsOnlyInternedNames) {
  NamePool pool(0, 128);
  pool.Intern("Alpha");
  pool.Intern("Beta");
  EXPECT_EQ(pool.Lookup("BETA"), 1);
  EXPECT_EQ(pool.Lookup("Gamma"), NoName);
  EXPECT_EQ(pool.Count(), 2);

  // A released hash is made again by the next lookup or interning.
  for (int i = 0; i < 100; ++i) pool.Intern("N" + std::to_string(i));
  pool.ReleaseHash();
  // This lookup rebuilds the hash for 102 names: 128 slots allow only 96 at three quarters full,
  // so it takes 256.
  EXPECT_EQ(pool.Lookup("beta"), 1);
  EXPECT_EQ(pool.Lookup("n99"), 101);
  pool.ReleaseHash();
  EXPECT_EQ(pool.Intern("ALPHA"), 0);
  EXPECT_EQ(pool.Intern("Gamma"), 102);
  EXPECT_EQ(pool.Lookup("GAMMA"), 102);
  NamePool empty(0, 128);
  empty.ReleaseHash();
  // With no names stored, Lookup answers before it would build a table.
  EXPECT_EQ(empty.Lookup("X"), NoName);
  EXPECT_EQ(empty.Lookup(""), NoName);
  EXPECT_EQ(empty.Intern("X"), 0);
  EXPECT_EQ(empty.Intern(""), 1);
  empty.ReleaseHash();
  // The empty name's index is kept outside the hash, so this lookup needs no rebuild.
  EXPECT_EQ(empty.Lookup(""), 1);
  EXPECT_EQ(empty.Intern(""), 1);
}

// "a" stays ahead of "A" because the two compare equal and the sort is stable.
TEST(CompareNames, IgnoresCaseThenComparesCodes) {
  std::vector<std::string> names = {"Z", "A_B", "a", "AB", "ab_", "A"};
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& x, const std::string& y) { return CompareNames(x, y) < 0; });
  // The underscore sorts after the letters, a prefix before what extends it.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "A", "AB", "ab_", "A_B", "Z"}));
  EXPECT_EQ(CompareNames("tFoo", "TFOO"), 0);
  EXPECT_GT(CompareNames("ABC", "AB"), 0);
  // The last pair needs unsigned codes: as a signed char, 0x80 would be negative and sort before
  // "z".
  for (auto [a, b] : {std::pair{"AB", "A_B"}, {"a", "Z"}, {"", "A"}, {"z", "\x80"}}) {
    EXPECT_LT(CompareNames(a, b), 0) << a << " " << b;
    EXPECT_EQ(CompareNameKeys(NameKey(a).Text(), NameKey(b).Text()), CompareNames(a, b));
  }
}

TEST(NamePool, NameMatchesKeyAsTheKeyOfTheName) {
  const std::string longName(300, 'q');
  // The 300-character name and its first 255 characters have the same key, so each must match the
  // other's.
  const std::string cases[] = {"", "a", "Draw", "DRAW", "draw2", "\x84rger", "\x8Erger", "x_1", longName, longName.substr(0, 255)};
  for (const std::string& name : cases) {
    for (const std::string& other : cases) {
      const std::string key(NameKey(other).Text());
      EXPECT_EQ(NameMatchesKey(name, key), NameKey(name).Text() == key) << name.size() << " " << other.size();
    }
  }
}

TEST(NamePool, CodePage437LettersMatchTheirCapitals) {
  NamePool pool(0, 128);
  NameId upper = pool.Intern("\x8E" "rger");  // "Ärger"
  EXPECT_EQ(pool.Intern("\x84" "RGER"), upper);  // "äRGER"
  EXPECT_EQ(pool.NameText(upper), "\x8E" "rger");
}

TEST(NamePool, IndicesGoPast32767) {
  NamePool pool(0, 128);
  const int n = 40000;
  // The table doubles from 64 slots up to 65,536, the first size whose three quarters (49,152)
  // hold 40,000 names.
  for (int i = 0; i < n; ++i) ASSERT_EQ(pool.Intern("N" + std::to_string(i)), i);
  EXPECT_EQ(pool.NameText(n - 1), "N" + std::to_string(n - 1));
  EXPECT_EQ(pool.Intern("n39999"), n - 1);
  // Every name is still found after the hash has grown many times.
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pool.Lookup("n" + std::to_string(i)), i);
    ASSERT_EQ(pool.NameText(i), "N" + std::to_string(i));
  }
  EXPECT_EQ(pool.Lookup("N" + std::to_string(n)), NoName);
  EXPECT_EQ(pool.Count(), n);
}

TEST(NamePool, LongTextIsCutTo255) {
  NamePool pool(0, 128);
  std::string longName(300, 'q');
  NameId id = pool.Intern(longName);
  EXPECT_EQ(pool.NameText(id).size(), 255u);
  EXPECT_EQ(pool.Intern(longName.substr(0, 255)), id);
  // Names of the greatest length, many blocks' worth, keep their spelling
  // and key wherever a block ends.
  std::vector<std::string> spellings;
  // Each record takes 1 + 255 + 255 = 511 bytes, so a 65,536-byte block holds 128 and leaves 128
  // bytes unused. With the name above, the 601 records spread over five blocks. Indices are i + 1
  // because that name has index 0.
  for (int i = 0; i < 600; ++i) {
    std::string name = "x" + std::to_string(i);
    name.resize(255, static_cast<char>('a' + i % 26));
    ASSERT_EQ(pool.Intern(name), i + 1);
    spellings.push_back(name);
  }
  for (int i = 0; i < 600; ++i) {
    std::string key = spellings[static_cast<std::size_t>(i)];
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(pool.NameText(i + 1), spellings[static_cast<std::size_t>(i)]);
    ASSERT_EQ(pool.NameKeyText(i + 1), key);
    ASSERT_EQ(pool.Lookup(key), i + 1);
  }
}

}  // namespace
}  // namespace unitdocs
