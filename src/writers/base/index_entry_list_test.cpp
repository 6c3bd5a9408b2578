#include "writers/base/index_entry_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitdocs {
namespace {

// Each entry as "name@topic#sequence", in list order.
std::vector<std::string> Entries(const IndexEntryList& list) {
  std::vector<std::string> out;
  for (const IndexEntry* e : list)
    out.push_back(list.NameOf(*e) + "@" + std::to_string(e->Topic) + "#" + std::to_string(e->Sequence));
  return out;
}

TEST(IndexEntryList, AddsEntriesInNameThenTopicOrder) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  EXPECT_EQ(list.Capacity(), 256);
  list.AddIndexEntry("Zeta", "U", 3);
  list.AddIndexEntry("alpha", "U", 9);
  list.AddIndexEntry("Alpha", "V", 4);
  list.AddIndexEntry("Al", "", 12);
  EXPECT_EQ(Entries(list),
            (std::vector<std::string>{"Al@12#4", "alpha@4#3", "alpha@9#2", "Zeta@3#1"}));
  EXPECT_EQ(list.QualifierOf(list.EntryAt(0)), "");
  EXPECT_EQ(list.EntryAt(0).QualifierId, NoName);
  EXPECT_EQ(list.QualifierOf(list.EntryAt(1)), "V");
  // "alpha" was interned first, so both entries carry that spelling's id.
  EXPECT_EQ(list.EntryAt(1).NameId, list.EntryAt(2).NameId);
}

TEST(IndexEntryList, EqualKeysKeepInsertionOrderThroughSorts) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  SortRandom random;
  list.AddIndexEntry("abc", "U", 5);
  list.AddIndexEntry("ABC", "U", 5);
  list.AddIndexEntry("b", "U", 5);
  list.AddIndexEntry("Abc", "U", 5);
  list.AddIndexEntry("a", "U", 7);
  const IndexEntry& first = list.EntryAt(1);   // "abc"
  const IndexEntry& second = list.EntryAt(2);  // "ABC", interned as "abc"
  EXPECT_EQ(list.CompareKeys(&first, &second), 0);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"a@7#5", "abc@5#1", "abc@5#2", "abc@5#4", "b@5#3"}));

  list.SortIn(SortByTopic, random);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"abc@5#1", "abc@5#2", "b@5#3", "abc@5#4", "a@7#5"}));
  list.SortIn(SortByName, random);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"a@7#5", "abc@5#1", "abc@5#2", "abc@5#4", "b@5#3"}));
  EXPECT_FALSE(list.Sorting());
}

TEST(IndexEntryList, ManyEqualTopicsSortInInsertionOrder) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  SortRandom random;
  for (int i = 0; i < 600; ++i) list.AddIndexEntry("n" + std::to_string(i % 37), "", 2 + i % 3);
  list.SortIn(SortByTopic, random);
  for (std::int32_t i = 1; i < list.Count(); ++i) {
    const IndexEntry& a = list.EntryAt(i - 1);
    const IndexEntry& b = list.EntryAt(i);
    ASSERT_TRUE(a.Topic < b.Topic || (a.Topic == b.Topic && a.Sequence < b.Sequence)) << i;
  }
}

TEST(IndexEntryList, TopicsBeyond16BitsStayApart) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  SortRandom random;
  list.AddIndexEntry("big", "", 65538);
  list.AddIndexEntry("small", "", 2);
  list.SortIn(SortByTopic, random);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"small@2#2", "big@65538#1"}));
  IndexEntry key;
  key.Topic = 65538;
  std::int32_t i;
  ASSERT_TRUE(list.FindKey(&key, i));
  EXPECT_EQ(list.NameOf(list.EntryAt(i)), "big");
}

TEST(IndexEntryList, AddByIdsUsesThePoolIds) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  NameId unit = names.Intern("Shapes");
  NameId draw = names.Intern("Draw");
  list.AddIndexEntryIds(draw, unit, 11);
  list.AddIndexEntryIds(draw, NoName, 12);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.EntryAt(0).NameId, draw);
  EXPECT_EQ(list.QualifierOf(list.EntryAt(0)), "Shapes");
  EXPECT_EQ(list.QualifierOf(list.EntryAt(1)), "");
}

}  // namespace
}  // namespace unitdocs
