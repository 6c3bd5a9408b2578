#pragma once
// The help index: one entry per index word, each leading to a topic and
// qualified by where the name belongs (its unit, record or object, "Unit"
// for unit topics, the file name for the contents). Kept in name order while
// the units are read; a writer that needs the entries by topic switches the
// sort mode and sorts, and equal keys always keep their insertion order.

#include <cstdint>
#include <string_view>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "collections/sorted_long_collection.h"

namespace unitdocs {

struct IndexEntry {
  std::int32_t Topic = 0;         // the topic the entry leads to
  std::int32_t Sequence = 0;      // Count of the list at insertion + 1
  unitdocs::NameId QualifierId = NoName;  // where the name belongs; NoName for none
  unitdocs::NameId NameId = NoName;       // the index word
};

/// SortMode values.
constexpr std::uint8_t SortByName = 0;   // name, then topic
constexpr std::uint8_t SortByTopic = 2;  // topic only

class IndexEntryList : public SortedLongCollection<IndexEntry*, const IndexEntry*> {
 public:
  /// An empty list in name order (capacity 256, growth 256) whose names are
  /// interned in names (borrowed for the list's life).
  explicit IndexEntryList(NamePool& names, std::int32_t capacity = 256, std::int32_t growth = 256);

  /// Adds an entry for name (interned if new) with qualifier ('' for none).
  void AddIndexEntry(std::string_view name, std::string_view qualifier, std::int32_t topic);
  /// Adds an entry from pool ids; dropped silently when memory runs out.
  void AddIndexEntryIds(NameId nameId, NameId qualifierId, std::int32_t topic);

  /// Inserts after every entry with an equal key, so equal keys stay in
  /// insertion order. Always stores the entry (it becomes the list's).
  void Insert(IndexEntry* entry) override;

  /// Case-insensitive on the name, then by topic (SortMode 0), or by topic
  /// alone (SortMode 2). While a sort runs, equal keys order by Sequence.
  int CompareKeys(const IndexEntry* a, const IndexEntry* b) const override;

  /// The text of the entry's name / qualifier ('' for none).
  const std::string& NameOf(const IndexEntry& entry) const { return names_.NameText(entry.NameId); }
  const std::string& QualifierOf(const IndexEntry& entry) const { return names_.NameText(entry.QualifierId); }

  /// The entry at index, REQUIRES 0 <= index < Count (else run-time error 213).
  const IndexEntry& EntryAt(std::int32_t index) const { return *ItemAt(index); }

  /// Sets the sort mode and sorts the entries by it.
  void SortIn(std::uint8_t mode, SortRandom& random) {
    SortMode = mode;
    Sort(random);
  }

  NamePool& Names() const { return names_; }

  std::uint8_t SortMode = SortByName;

 private:
  NamePool& names_;
};

}  // namespace unitdocs
