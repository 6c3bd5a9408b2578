#include "collections/name_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/run_end.h"

namespace unitdocs {
namespace {

std::vector<std::string> SortedView(const NamePool& pool) {
  std::vector<std::string> names;
  for (const NameEntry* entry : pool) names.push_back(entry->Name);
  return names;
}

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
  EXPECT_EQ(*pool.NamePtr(1), "Bar");
  EXPECT_EQ(pool.Count(), 4);
}

TEST(NamePool, NoNameIsEmptyAndUnknownIndicesAreRunError213) {
  NamePool pool(0, 128);
  pool.Intern("X");
  EXPECT_EQ(pool.NameText(NoName), "");
  EXPECT_EQ(pool.NamePtr(NoName), nullptr);
  for (NameId bad : {1, 5, -2}) {
    try {
      pool.NameText(bad);
      ADD_FAILURE() << bad;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 213);
    }
  }
}

TEST(NamePool, OrderIgnoresCaseAndComparesCodes) {
  NamePool pool(0, 128);
  for (const char* name : {"Z", "A_B", "a", "AB", "ab_", "A"}) pool.Intern(name);
  // "ab_" equals nothing stored; the underscore sorts after the letters.
  EXPECT_EQ(SortedView(pool), (std::vector<std::string>{"a", "AB", "ab_", "A_B", "Z"}));
  EXPECT_EQ(pool.Intern("A"), 2);
  EXPECT_LT(CompareNames("AB", "A_B"), 0);
  EXPECT_LT(CompareNames("a", "Z"), 0);
  EXPECT_EQ(CompareNames("tFoo", "TFOO"), 0);
  EXPECT_GT(CompareNames("ABC", "AB"), 0);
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
  for (int i = 0; i < n; ++i) ASSERT_EQ(pool.Intern("N" + std::to_string(i)), i);
  EXPECT_EQ(pool.NameText(n - 1), "N" + std::to_string(n - 1));
  EXPECT_EQ(pool.Intern("n39999"), n - 1);
}

TEST(NamePool, LongTextIsCutTo255) {
  NamePool pool(0, 128);
  std::string longName(300, 'q');
  NameId id = pool.Intern(longName);
  EXPECT_EQ(pool.NameText(id).size(), 255u);
  EXPECT_EQ(pool.Intern(longName.substr(0, 255)), id);
}

}  // namespace
}  // namespace unitdocs
