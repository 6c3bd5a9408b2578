#pragma once
// The help index: one entry per index word, each leading to a topic and
// qualified by where the name belongs (its unit, record or object, "Unit"
// for unit topics, the file name for the contents). Kept in name order while
// the units are read; a writer that needs the entries by topic switches the
// sort mode and sorts, and equal keys always keep their insertion order.
//
// A run adds an entry for nearly every name it declares, in no useful order,
// so a sorted insertion would move half the array each time. New entries are
// appended instead and put in their places all at once, by a stable sort and
// merge that gives exactly the order of one insertion after another, the next
// time anything looks at the order: every operation below that shows the
// entries, their positions or a search settles them first.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "collections/name_pool.h"
#include "collections/record_blocks.h"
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

// The list makes its entries itself (AddIndexEntry, AddIndexEntryIds) and
// keeps them in blocks of its own until it is destroyed; the slots only
// point to them. The entries made one after another are only counted at
// first: their slots are filled in when anything looks at the list, so that
// a run that reads its units without looking holds no slots meanwhile.
class IndexEntryList : public SortedLongCollection<IndexEntry*, const IndexEntry*, KeepItems> {
  using Base = SortedLongCollection<IndexEntry*, const IndexEntry*, KeepItems>;

 public:
  /// An empty list in name order (capacity 256, growth 256) whose names are
  /// interned in names (borrowed for the list's life).
  explicit IndexEntryList(NamePool& names, std::int32_t capacity = 256, std::int32_t growth = 256);

  /// Adds an entry for name (interned if new) with qualifier ('' for none).
  void AddIndexEntry(std::string_view name, std::string_view qualifier, std::int32_t topic);
  /// Adds an entry from pool ids; a shortage of memory ends the run.
  /// Then calls EntryAdded, if set, with the new entry.
  void AddIndexEntryIds(NameId nameId, NameId qualifierId, std::int32_t topic);

  /// Number of entries, with those whose slots are still to be filled in.
  std::int32_t Count() const { return Base::Count() + static_cast<std::int32_t>(entries_.Count() - slotted_); }

  /// Called after each entry added, for a writer that watches the index grow.
  std::function<void(const IndexEntry& entry)> EntryAdded;

  /// Inserts after every entry with an equal key, so equal keys stay in
  /// insertion order. Always stores the entry; one that the list did not
  /// make stays the caller's. The entry is appended; its place is taken when
  /// the order is next looked at.
  void Insert(IndexEntry* entry) override;

  /// Case-insensitive on the name, then by topic (SortMode 0), or by topic
  /// alone (SortMode 2). While a sort runs, equal keys order by Sequence.
  int CompareKeys(const IndexEntry* a, const IndexEntry* b) const override;

  /// The text of the entry's name / qualifier ('' for none).
  std::string_view NameOf(const IndexEntry& entry) const { return names_.NameText(entry.NameId); }
  std::string_view QualifierOf(const IndexEntry& entry) const { return names_.NameText(entry.QualifierId); }

  /// The entry at index, REQUIRES 0 <= index < Count (else run-time error 213).
  const IndexEntry& EntryAt(std::int32_t index) const { return *ItemAt(index); }

  /// Sets the sort mode and sorts the entries by it (when every entry is
  /// the list's own, at the next look at the order).
  void SortIn(std::uint8_t mode, SortRandom& random);
  /// Gives back the ranks of the pool's names that the sorts by name keep
  /// for the next one (4 bytes a name), for a writer that sorts no more
  /// before its file is written; a later sort by name ranks them again.
  void ReleaseNameRanks() const {
    std::vector<std::uint32_t>().swap(rank_);
    rankedNames_ = -1;
  }

  // The collection's operations that show the order, each after settling
  // the entries appended since the order was last looked at.

  /// The item at index, REQUIRES 0 <= index < Count (else run-time error 213).
  IndexEntry* ItemAt(std::int32_t index) const {
    Settle();
    return Base::ItemAt(index);
  }
  /// Binary search by CompareKeys in the present sort mode.
  bool FindKey(const IndexEntry* key, std::int32_t& index) const {
    Settle();
    return Base::FindKey(key, index);
  }
  /// Position of exactly entry, or -1.
  std::int32_t IndexOf(IndexEntry* entry) const override {
    Settle();
    return Base::IndexOf(entry);
  }
  /// Sorts by CompareKeys with Sorting() true meanwhile. The entries are
  /// settled first, so the sort meets them as one insertion after another
  /// would have left them (and draws the same pivots).
  void Sort(SortRandom& random) {
    Settle();
    SortSettled(random);
  }
  /// Inserts entry in front of slot index, after settling the rest.
  void InsertAt(std::int32_t index, IndexEntry* entry) {
    Settle();
    Base::InsertAt(index, entry);
    settled_ = Count();
    sequenceInOrder_ = false;
  }
  /// Replaces the entry at index without disposing the old one.
  void PutAt(std::int32_t index, IndexEntry* entry) {
    Settle();
    Base::PutAt(index, entry);
    sequenceInOrder_ = false;
  }
  /// Forgets every entry without disposing it.
  void Clear() {
    slotted_ = entries_.Count();
    Base::Clear();
    settled_ = 0;
    sequenceInOrder_ = true;
  }
  /// Forgets every entry (their memory stays with the list until it goes).
  void DisposeAll() {
    slotted_ = entries_.Count();
    Base::DisposeAll();
    settled_ = 0;
    sequenceInOrder_ = true;
  }
  /// Calls action(entry) for every entry in list order.
  template <class Action>
  void ForEachItem(Action&& action) const {
    Settle();
    Base::ForEachItem(std::forward<Action>(action));
  }
  /// The slots in list order, for range-for loops.
  IndexEntry** begin() {
    Settle();
    return Base::begin();
  }
  IndexEntry** end() {
    Settle();
    return Base::end();
  }
  IndexEntry* const* begin() const {
    Settle();
    return Base::begin();
  }
  IndexEntry* const* end() const {
    Settle();
    return Base::end();
  }

  NamePool& Names() const { return names_; }

  std::uint8_t SortMode = SortByName;  // changed through SortIn, which settles the entries first

 private:
  /// Puts the entries appended since the last look in their places.
  void Settle() const {
    if (settled_ < Count()) SettleAppended();
  }
  /// Fills in the slots of the entries made since it was last called, after
  /// the others; a full array that cannot grow ends the run.
  void FillSlots() const;
  void SettleAppended() const;
  /// The collection's sort, with the keys gathered beside the entries.
  void SortSettled(SortRandom& random);
  /// Puts every entry in topic order, Sequence breaking ties, by merging the
  /// stretches that are in that order already, when there are at most four;
  /// false (nothing moved) when there are more. REQUIRES: every Sequence is
  /// one the list gave.
  bool MergeTopicRuns() const;
  struct SortSlot;
  /// True when every entry's Sequence is one the list gave, each once, so
  /// that Sequence tells apart the entries that share a name and topic.
  bool SequencesAreTheLists() const;
  /// The word OrderBySlots and OrderInPlace deal an entry by in the sort
  /// mode: the name's place in key order (0 by topic), then the topic.
  auto OrderKey() const;
  /// Fills slots with every entry in the order of the sort mode, Sequence
  /// breaking ties, in time linear in the entries (and the names, when they
  /// must be ranked); false when an entry's Sequence or name is not one the
  /// list gave, or memory is short.
  bool OrderBySlots(std::vector<SortSlot>& slots) const;
  /// Puts every entry in the order of the sort mode, Sequence breaking
  /// ties, as OrderBySlots does, in the list itself: only a bit for each
  /// entry beside it (and the names' ranks). False, the list untouched, when
  /// OrderBySlots would be.
  bool OrderInPlace() const;
  /// Makes rank_[id + 1] the place of name id among all the pool's names in
  /// key order (equal keys, equal ranks), unless it is so already; false
  /// when memory is short or an entry holds an id the pool never gave.
  bool RankNames() const;
  /// The upper-cased name of an entry's name id ('' for none).
  std::string_view KeyOf(NameId id) const {
    return id == NoName ? std::string_view() : std::string_view(names_.NameKeyText(id));
  }

  NamePool& names_;
  RecordBlocks<IndexEntry> entries_;  // every entry the list made
  // The entries made before this one have their slots (or were forgotten);
  // the later ones are the list's last entries, in the order made.
  mutable std::size_t slotted_ = 0;
  // Entries below this index are in order; the ones from it on were appended
  // since and wait for Settle. Changed only by settling, so mutable.
  mutable std::int32_t settled_ = 0;
  // True while every entry was added by AddIndexEntryIds since the list was
  // last emptied: then equal keys stand in the order of their Sequence.
  bool sequenceInOrder_ = true;
  // The ranks of RankNames, for the pool as it was with rankedNames_ names
  // (names are never changed or removed, so only new ones make them old).
  mutable std::vector<std::uint32_t> rank_;
  mutable std::int32_t rankedNames_ = -1;
};

}  // namespace unitdocs
