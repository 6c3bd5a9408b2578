#include "writers/base/index_entry_list.h"

#include <algorithm>
#include <new>

namespace unitdocs {

IndexEntryList::IndexEntryList(NamePool& names, std::int32_t capacity, std::int32_t growth)
    : SortedLongCollection(capacity, growth), names_(names) {}

void IndexEntryList::AddIndexEntry(std::string_view name, std::string_view qualifier, std::int32_t topic) {
  NameId nameId = names_.Intern(name);
  NameId qualifierId = qualifier.empty() ? NoName : names_.Intern(qualifier);
  AddIndexEntryIds(nameId, qualifierId, topic);
}

void IndexEntryList::AddIndexEntryIds(NameId nameId, NameId qualifierId, std::int32_t topic) {
  IndexEntry* entry = entries_.New();  // a shortage ends the run: a missing entry would go unnoticed
  entry->Topic = topic;
  entry->Sequence = Count() + 1;
  entry->QualifierId = qualifierId;
  entry->NameId = nameId;
  // Appending keeps the settled part as it is; a full array that cannot grow
  // ends the run here, as a sorted insertion would.
  Base::InsertAt(Count(), entry);
  if (EntryAdded) EntryAdded(*entry);
}

void IndexEntryList::Insert(IndexEntry* entry) {
  Base::InsertAt(Count(), entry);
  sequenceInOrder_ = false;  // its Sequence is the caller's
}

namespace {

// What a sort compares, gathered beside each entry: comparing slots of one
// array costs no visits to the entries and the names they point to, which
// lie all over the heap in a large run. Only entries of equal name and topic
// are told apart by their Sequence, read from the entries themselves.
struct SortSlot {
  std::uint32_t NameRank;  // place of the name in key order; 0 when sorting by topic
  std::int32_t Topic;
  IndexEntry* Entry;
};

}  // namespace

bool IndexEntryList::RankNames() const {
  const std::int32_t count = Count();
  const std::int32_t names = names_.Count();
  const IndexEntry* const* items = Base::begin();
  for (std::int32_t i = 0; i < count; ++i)
    if (items[i]->NameId < NoName || items[i]->NameId >= names) return false;  // the plain path reports it
  if (rankedNames_ == names) return true;
  try {
    // Sorted by the first 16 bytes of the key first, big-endian and padded
    // with zeros, which orders as the keys do; only longer keys with equal
    // prefixes need the whole keys, which lie all over the heap.
    struct Ranked {
      std::uint64_t High;
      std::uint64_t Low;
      NameId Id;
    };
    std::vector<Ranked> ids;
    ids.reserve(static_cast<std::size_t>(names) + 1);
    auto bytes = [](std::string_view key, std::size_t from) {
      std::uint64_t word = 0;
      for (std::size_t k = from; k < from + 8; ++k)
        word = (word << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
      return word;
    };
    for (NameId id = NoName; id < names; ++id) {
      std::string_view key = KeyOf(id);
      ids.push_back({bytes(key, 0), bytes(key, 8), id});
    }
    auto compare = [this](const Ranked& a, const Ranked& b) {
      if (a.High != b.High) return a.High < b.High ? -1 : 1;
      if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
      return CompareNameKeys(KeyOf(a.Id), KeyOf(b.Id));
    };
    std::sort(ids.begin(), ids.end(), [&compare](const Ranked& a, const Ranked& b) { return compare(a, b) < 0; });
    rank_.assign(ids.size(), 0);
    std::uint32_t place = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (k > 0 && compare(ids[k - 1], ids[k]) != 0) ++place;
      rank_[static_cast<std::size_t>(ids[k].Id + 1)] = place;
    }
    rankedNames_ = names;
    return true;
  } catch (const std::bad_alloc&) {
    rankedNames_ = -1;
    return false;
  }
}

void IndexEntryList::SettleAppended() const {
  // The list itself is not const: the entries only move to the places that
  // inserting them one at a time would have given them.
  auto* self = const_cast<IndexEntryList*>(this);
  IndexEntry** first = self->Base::begin();
  IndexEntry** middle = first + settled_;
  IndexEntry** last = first + Count();
  const std::int32_t count = Count();

  // Many entries at once (the whole run's, when nothing looked before the
  // file is written): one sort of the gathered keys, Sequence breaking ties,
  // which is the stable merge of the settled part and the rest as long as
  // every entry is the list's own and none was put in a place of its
  // choosing: equal keys then stand in the order of their Sequence.
  if (count - settled_ >= count / 4 && sequenceInOrder_) {
    std::vector<SortSlot> slots;
    bool ranked = SortMode != SortByName || RankNames();
    if (ranked) {
      try {
        slots.resize(static_cast<std::size_t>(count));
      } catch (const std::bad_alloc&) {
        ranked = false;
      }
    }
    if (ranked) {
      for (std::int32_t i = 0; i < count; ++i) {
        const IndexEntry* e = first[i];
        slots[static_cast<std::size_t>(i)] = {SortMode == SortByName ? rank_[static_cast<std::size_t>(e->NameId + 1)] : 0u,
                                              e->Topic, first[i]};
      }
      std::sort(slots.begin(), slots.end(), [](const SortSlot& a, const SortSlot& b) {
        if (a.NameRank != b.NameRank) return a.NameRank < b.NameRank;
        if (a.Topic != b.Topic) return a.Topic < b.Topic;
        return a.Entry->Sequence < b.Entry->Sequence;
      });
      for (std::int32_t i = 0; i < count; ++i) first[i] = slots[static_cast<std::size_t>(i)].Entry;
      settled_ = count;
      return;
    }
  }

  auto before = [this](const IndexEntry* a, const IndexEntry* b) { return CompareKeys(a, b) < 0; };
  // Both steps are stable and the merge takes the older entry first among
  // equal keys: each entry ends after every entry with its key added before it.
  std::stable_sort(middle, last, before);
  std::inplace_merge(first, middle, last, before);
  settled_ = count;
}

void IndexEntryList::SortSettled(SortRandom& random) {
  // The collection's own quicksort, on slots: the same comparisons give the
  // same pivots drawn, so the order and the state of random are those that
  // sorting the entries themselves gives.
  const std::int32_t count = Count();
  std::vector<SortSlot> slots;
  bool ranked = count > 1 && (SortMode != SortByName || RankNames());
  if (ranked) {
    try {
      slots.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
      ranked = false;
    }
  }
  if (!ranked) {
    Base::Sort(random);
    return;
  }
  IndexEntry** items = Base::begin();
  for (std::int32_t i = 0; i < count; ++i) {
    const IndexEntry* e = items[i];
    slots[static_cast<std::size_t>(i)] = {SortMode == SortByName ? rank_[static_cast<std::size_t>(e->NameId + 1)] : 0u,
                                          e->Topic, items[i]};
  }
  // CompareKeys while Sorting(): name, topic, then Sequence (never 0).
  auto compare = [](const SortSlot& a, const SortSlot& b) {
    if (a.NameRank != b.NameRank) return a.NameRank < b.NameRank ? -1 : 1;
    if (a.Topic != b.Topic) return a.Topic < b.Topic ? -1 : 1;
    return a.Entry->Sequence < b.Entry->Sequence ? -1 : 1;
  };
  sort_detail::QuickSort(slots.data(), 0, count - 1, random, compare);
  for (std::int32_t i = 0; i < count; ++i) items[i] = slots[static_cast<std::size_t>(i)].Entry;
}

int IndexEntryList::CompareKeys(const IndexEntry* a, const IndexEntry* b) const {
  // The key is the name (mode 0 only), a zero byte and the topic number: a
  // zero byte sorts below every character, so comparing the names first and
  // the topics after gives the same order without building key strings. The
  // whole topic number is compared, so topics beyond 65,535 do not collide.
  // The pool keeps every name upper-cased, which orders as CompareNames does.
  int c = 0;
  if (SortMode == SortByName && a->NameId != b->NameId) c = CompareNameKeys(KeyOf(a->NameId), KeyOf(b->NameId));
  if (c == 0 && a->Topic != b->Topic) c = a->Topic < b->Topic ? -1 : 1;
  if (c == 0 && Sorting()) c = a->Sequence < b->Sequence ? -1 : 1;
  return c;
}

}  // namespace unitdocs
