#include "writers/base/index_entry_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace unitdocs {
namespace {

// Each entry as "name@topic#sequence", in list order.
std::vector<std::string> Entries(const IndexEntryList& list) {
  std::vector<std::string> out;
  for (const IndexEntry* e : list)
    out.push_back(std::string(list.NameOf(*e)) + "@" + std::to_string(e->Topic) + "#" + std::to_string(e->Sequence));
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
  // Modes switched with no look between them, and an entry added after: the
  // order is that of the last mode.
  list.SortIn(SortByTopic, random);
  list.SortIn(SortByName, random);
  list.SortIn(SortByTopic, random);
  list.AddIndexEntry("c", "U", 6);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"abc@5#1", "abc@5#2", "b@5#3", "abc@5#4", "c@6#6", "a@7#5"}));
}

TEST(IndexEntryList, ManyEqualTopicsSortInInsertionOrder) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  SortRandom random;
  for (int i = 0; i < 600; ++i) list.AddIndexEntry(std::to_string(i % 37).insert(0, 1, 'n'), "", 2 + i % 3);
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

// Entries are appended and settled when the order is next looked at; the
// order seen must be the one that inserting each in its place would give,
// however the additions and the looks interleave, in both sort modes.
TEST(IndexEntryList, AppendedEntriesSettleInTheOrderOfSortedInsertion) {
  for (bool duplicates : {false, true}) {
    NamePool names(0, 128);
    IndexEntryList list(names);
    list.AllowDuplicates = duplicates;
    SortRandom random;
    const char* const kNames[] = {"Init", "draw", "X", "TShape", "INIT", "Area", "x", "Done"};
    struct Added {
      std::string Key;
      std::int32_t Topic;
      std::int32_t Sequence;
    };
    std::vector<Added> added;
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    auto check = [&](std::uint8_t mode) {
      std::vector<Added> want = added;
      std::stable_sort(want.begin(), want.end(), [mode](const Added& a, const Added& b) {
        if (mode == SortByName && a.Key != b.Key) return a.Key < b.Key;
        return a.Topic < b.Topic;
      });
      ASSERT_EQ(list.Count(), static_cast<std::int32_t>(want.size()));
      std::int32_t i = 0;
      for (const IndexEntry* e : list) {
        ASSERT_EQ(e->Sequence, want[static_cast<std::size_t>(i)].Sequence) << "mode " << int(mode) << " at " << i;
        ++i;
      }
    };
    for (int round = 0; round < 40; ++round) {
      int burst = 1 + static_cast<int>(next(60));
      for (int k = 0; k < burst; ++k) {
        std::string name = kNames[next(8)];
        std::int32_t topic = 2 + static_cast<std::int32_t>(next(25));
        list.AddIndexEntry(name, "U", topic);
        std::string key = name;
        for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        added.push_back({key, topic, list.Count()});
      }
      if (round == 20) {
        // A writer that reads by topic while entries are still being added.
        list.SortIn(SortByTopic, random);
        check(SortByTopic);
      } else if (round == 30) {
        list.SortIn(SortByName, random);
        check(SortByName);
      } else {
        check(list.SortMode);
      }
      // A search sees the settled order too.
      IndexEntry key;
      key.NameId = names.Lookup("Init");
      key.Topic = 9;
      std::int32_t at = -1;
      list.FindKey(&key, at);
      for (std::int32_t j = 0; j < list.Count(); ++j) {
        int c = list.CompareKeys(&list.EntryAt(j), &key);
        if (j < at) {
          ASSERT_LE(c, 0) << j;
        } else {
          ASSERT_GE(c, 0) << j;
        }
      }
    }
  }
}

// The list deals gathered copies of its keys; the order must be that of the
// collection's quicksort on the entries, Sequence breaking ties.
TEST(IndexEntryList, SortInGivesTheOrderOfTheCollectionSort) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  NamePool otherNames(0, 128);
  IndexEntryList other(otherNames);
  for (int i = 0; i < 3000; ++i) {
    std::string name(1, i % 5 == 0 ? 'n' : 'N');  // another case of a name interned before
    name += std::to_string((i * 7919) % 401);
    list.AddIndexEntry(name, "", 2 + (i * 31) % 97);
    other.AddIndexEntry(name, "", 2 + (i * 31) % 97);
  }
  SortRandom random;
  SortRandom otherRandom;
  other.begin();  // SortBy sees the collection as it is: settle it first
  for (std::uint8_t mode : {SortByTopic, SortByName, SortByTopic}) {
    list.SortIn(mode, random);
    other.SortMode = mode;
    SortBy(other, otherRandom, [&other](const IndexEntry* a, const IndexEntry* b) {
      int c = other.CompareKeys(a, b);
      return c != 0 ? c : (a->Sequence < b->Sequence ? -1 : 1);
    });
    std::vector<std::string> a = Entries(list);
    std::vector<std::string> b = Entries(other);
    EXPECT_EQ(a, b) << "mode " << int(mode);
  }
}

// Ranks given back after a sort by name are made again by the next one,
// for names interned since too.
TEST(IndexEntryList, ASortByNameAfterTheRanksAreGivenBackRanksAgain) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  SortRandom random;
  for (const char* name : {"Mid", "Zed", "Alpha"}) list.AddIndexEntry(name, "", 5);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Alpha@5#3", "Mid@5#1", "Zed@5#2"}));
  list.ReleaseNameRanks();
  list.SortIn(SortByTopic, random);
  list.AddIndexEntry("Alpha", "", 4);
  list.SortIn(SortByName, random);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Alpha@4#4", "Alpha@5#3", "Mid@5#1", "Zed@5#2"}));
  list.ReleaseNameRanks();
  for (const char* name : {"Beta", "Aardvark"}) list.AddIndexEntry(name, "", 4);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Aardvark@4#6", "Alpha@4#4", "Alpha@5#3", "Beta@4#5", "Mid@5#1", "Zed@5#2"}));
}

// A run's entries come nearly in topic order: a few ascending stretches are
// merged in place, more of them dealt. Either way the order is by topic,
// entries of one topic in the order they were added.
TEST(IndexEntryList, StretchesInTopicOrderMergeToTheSortedOrder) {
  struct Shape {
    const char* name;
    std::vector<std::int32_t> topics;
  };
  std::vector<std::int32_t> many;
  for (int i = 0; i < 300; ++i) many.push_back(2 + (i * 7) % 11);
  const Shape shapes[] = {
      {"one stretch", {3, 3, 4, 7, 7, 7, 9}},
      {"contents last", {3, 4, 4, 5, 8, 9, 2}},
      {"four stretches", {5, 6, 6, 9, 1, 2, 7, 7, 3, 3, 8, 2}},
      {"five stretches", {5, 4, 3, 2, 1}},
      {"equal topics across stretches", {4, 4, 6, 4, 4, 6, 4}},
      {"many", many},
  };
  for (const Shape& shape : shapes) {
    NamePool names(0, 128);
    IndexEntryList list(names);
    std::vector<std::pair<std::int32_t, std::int32_t>> want;  // topic, sequence
    for (std::size_t i = 0; i < shape.topics.size(); ++i) {
      list.AddIndexEntry("N" + std::to_string(i % 3), "U", shape.topics[i]);
      want.push_back({shape.topics[i], static_cast<std::int32_t>(i + 1)});
    }
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    SortRandom random;
    list.SortIn(SortByTopic, random);
    std::vector<std::pair<std::int32_t, std::int32_t>> got;
    for (const IndexEntry* e : list) got.push_back({e->Topic, e->Sequence});
    EXPECT_EQ(got, want) << shape.name;
    // Entries added after the sort take their places among the sorted ones.
    list.AddIndexEntry("Late", "U", 4);
    list.AddIndexEntry("Later", "U", 1);
    want.push_back({4, static_cast<std::int32_t>(shape.topics.size() + 1)});
    want.push_back({1, static_cast<std::int32_t>(shape.topics.size() + 2)});
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    got.clear();
    for (const IndexEntry* e : list) got.push_back({e->Topic, e->Sequence});
    EXPECT_EQ(got, want) << shape.name << " with later entries";
  }
}

// Names whose keys tie or nearly tie: no name and the empty name have one
// key, "ab" and "AB" are one name, prefixes sort first, bytes above 127
// after the rest (in both cases: "\x82t", "\x90T"). Both sort modes must
// give the collection sort's order for every mix of them.
TEST(IndexEntryList, EmptyAndHighByteNamesSortAsTheCollectionSortDoes) {
  const char* const kNames[] = {"", "A", "AB", "ab", "\x82t", "\x90T", "\xFF", "Z", "A\xFF", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"};
  NamePool names(0, 128);
  IndexEntryList list(names);
  NamePool otherNames(0, 128);
  IndexEntryList other(otherNames);
  for (int i = 0; i < 500; ++i) {
    const std::int32_t topic = 2 + (i * 13) % 7;
    if (i % 9 == 4) {
      list.AddIndexEntryIds(NoName, NoName, topic);
      other.AddIndexEntryIds(NoName, NoName, topic);
    } else {
      const char* name = kNames[(i * 5) % 11];
      list.AddIndexEntry(name, "", topic);
      other.AddIndexEntry(name, "", topic);
    }
  }
  SortRandom random;
  SortRandom otherRandom;
  other.begin();
  for (std::uint8_t mode : {SortByName, SortByTopic, SortByName}) {
    list.SortIn(mode, random);
    other.SortMode = mode;
    SortBy(other, otherRandom, [&other](const IndexEntry* a, const IndexEntry* b) {
      int c = other.CompareKeys(a, b);
      return c != 0 ? c : (a->Sequence < b->Sequence ? -1 : 1);
    });
    EXPECT_EQ(Entries(list), Entries(other)) << "mode " << int(mode);
  }
}

// Entries a caller made and numbered itself, Sequence 0 or repeated, still
// sort by name and topic; where Sequence tells the entries of a name and
// topic apart, in exactly the order of name, topic and Sequence.
TEST(IndexEntryList, CallersEntriesSortByTheirKeys) {
  {
    NamePool names(0, 128);
    IndexEntryList list(names);
    std::vector<IndexEntry> own(60);
    for (std::size_t i = 0; i < own.size(); ++i) {
      own[i].NameId = names.Intern(std::string(1, static_cast<char>('A' + (i * 7) % 3)));
      own[i].Topic = static_cast<std::int32_t>(2 + i / 6);
      own[i].Sequence = static_cast<std::int32_t>(i % 6);  // repeated across topics only
      list.Insert(&own[own.size() - 1 - i]);
    }
    std::vector<const IndexEntry*> want;
    for (const IndexEntry& e : own) want.push_back(&e);
    std::stable_sort(want.begin(), want.end(), [&names](const IndexEntry* a, const IndexEntry* b) {
      int c = CompareNameKeys(names.NameKeyText(a->NameId), names.NameKeyText(b->NameId));
      if (c != 0) return c < 0;
      return a->Topic != b->Topic ? a->Topic < b->Topic : a->Sequence < b->Sequence;
    });
    SortRandom random;
    list.SortIn(SortByTopic, random);
    list.SortIn(SortByName, random);
    for (std::int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(&list.EntryAt(i), want[static_cast<std::size_t>(i)]) << i;
  }
  NamePool names(0, 128);
  IndexEntryList list(names);
  std::vector<IndexEntry> own(40);
  for (std::size_t i = 0; i < own.size(); ++i) {
    own[i].NameId = names.Intern(std::string(1, static_cast<char>('A' + (i * 7) % 5)));
    own[i].Topic = static_cast<std::int32_t>(2 + (i * 3) % 4);
    own[i].Sequence = static_cast<std::int32_t>(i % 3);
    list.Insert(&own[i]);
  }
  SortRandom random;
  for (std::uint8_t mode : {SortByTopic, SortByName}) {
    list.SortIn(mode, random);
    ASSERT_EQ(list.Count(), 40);
    for (std::int32_t i = 1; i < list.Count(); ++i) {
      EXPECT_LE(list.CompareKeys(&list.EntryAt(i - 1), &list.EntryAt(i)), 0) << "mode " << int(mode) << " at " << i;
    }
  }
}

// The list's own entries and a caller's, added in turn before anything looks
// at the list, stand as one insertion after another leaves them; entries
// forgotten by Clear do not come back.
TEST(IndexEntryList, OwnAndCallersEntriesAddedInTurnKeepTheirOrder) {
  NamePool names(0, 128);
  IndexEntryList list(names);
  list.AddIndexEntry("B", "", 1);
  list.AddIndexEntry("A", "", 2);
  EXPECT_EQ(list.Count(), 2);
  IndexEntry own;
  own.NameId = names.Intern("b");
  own.Topic = 1;
  list.Insert(&own);  // the key of B@1: it goes after that entry
  list.AddIndexEntry("C", "", 3);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"A@2#2", "B@1#1", "B@1#0", "C@3#4"}));
  list.AddIndexEntry("A", "", 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.AddIndexEntry("D", "", 5);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"D@5#1"}));
}

}  // namespace
}  // namespace unitdocs
