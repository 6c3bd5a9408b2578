#include "writers/base/index_entry_list.h"

#include <algorithm>
#include <new>

#include "collections/name_key_sort.h"
#include "collections/word_sort.h"

namespace unitdocs {

IndexEntryList::IndexEntryList(NamePool& names, std::int32_t capacity, std::int32_t growth)
    : SortedLongCollection(capacity, growth), names_(names) {}

void IndexEntryList::AddIndexEntry(std::string_view name, std::string_view qualifier, std::int32_t topic) {
  NameId nameId = names_.Intern(name);
  NameId qualifierId = qualifier.empty() ? NoName : names_.Intern(qualifier);
  AddIndexEntryIds(nameId, qualifierId, topic);
}

void IndexEntryList::AddIndexEntryIds(NameId nameId, NameId qualifierId, std::int32_t topic) {
  const std::int32_t sequence = Count() + 1;
  IndexEntry* entry = entries_.New();  // a shortage ends the run: a missing entry would go unnoticed
  entry->Topic = topic;
  entry->Sequence = sequence;
  entry->QualifierId = qualifierId;
  entry->NameId = nameId;
  // Appended: the settled part stays as it is, and the slot is filled in
  // when the list is next looked at.
  if (EntryAdded) EntryAdded(*entry);
}

void IndexEntryList::FillSlots() const {
  auto* self = const_cast<IndexEntryList*>(this);
  const std::size_t made = entries_.Count();
  if (slotted_ == made) return;
  // All at once; a full array that cannot grow ends the run, as a sorted
  // insertion would. Count() keeps the list within 32-bit counts.
  IndexEntry** to = self->AppendSlots(static_cast<std::int32_t>(made - slotted_));
  for (std::size_t i = slotted_; i < made; ++i) *to++ = entries_.At(i);
  slotted_ = made;
}

void IndexEntryList::Insert(IndexEntry* entry) {
  FillSlots();  // the entries made before it come first
  Base::InsertAt(Base::Count(), entry);
  sequenceInOrder_ = false;  // its Sequence is the caller's
}

// What a sort orders by, gathered beside each entry: sorting slots of one
// array costs no visits to the entries and the names they point to, which
// lie all over the heap in a large run; only entries of equal name and topic
// are told apart by their Sequence, read from the entries themselves.
struct IndexEntryList::SortSlot {
  std::uint64_t Key;  // place of the name in key order (0 when sorting by topic), then the topic
  IndexEntry* Entry;
};

bool IndexEntryList::RankNames() const {
  const std::int32_t count = Count();
  const std::int32_t names = names_.Count();
  const IndexEntry* const* items = Base::begin();
  for (std::int32_t i = 0; i < count; ++i)
    if (items[i]->NameId < NoName || items[i]->NameId >= names) return false;  // the plain path reports it
  if (rankedNames_ == names) return true;
  try {
    std::vector<NameId> ids(static_cast<std::size_t>(names) + 1);
    for (NameId id = NoName; id < names; ++id) ids[static_cast<std::size_t>(id + 1)] = id;
    SortByNameKey(ids.data(), ids.size(), [this](NameId id) { return KeyOf(id); });
    // The pool holds each key once, so only the empty key can stand twice:
    // for no name and for an interned empty name.
    const NameId empty = names_.Lookup(std::string_view());
    auto isEmpty = [empty](NameId id) { return id == NoName || id == empty; };
    rank_.assign(ids.size(), 0);
    std::uint32_t place = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (k > 0 && !(isEmpty(ids[k - 1]) && isEmpty(ids[k]))) ++place;
      rank_[static_cast<std::size_t>(ids[k] + 1)] = place;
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
  FillSlots();
  auto* self = const_cast<IndexEntryList*>(this);
  IndexEntry** first = self->Base::begin();
  IndexEntry** middle = first + settled_;
  IndexEntry** last = first + Count();
  const std::int32_t count = Count();

  // Many entries at once (the whole run's, when nothing looked before the
  // file is written): the order of name, topic and Sequence, which is the
  // stable merge of the settled part and the rest as long as every entry is
  // the list's own and none was put in a place of its choosing: equal keys
  // then stand in the order of their Sequence.
  if (count - settled_ >= count / 4 && sequenceInOrder_) {
    if (SortMode == SortByTopic && MergeTopicRuns()) {
      settled_ = count;
      return;
    }
    if (OrderInPlace()) {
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

bool IndexEntryList::MergeTopicRuns() const {
  // A run adds the entries of its topics in the order it numbers them, so by
  // topic the list is nearly in order already: a run's entries come in a
  // few ascending stretches (the contents entry, added last, is one alone).
  // Merging those costs no array beside the list's own; with more of them
  // the slots are dealt. Sequence tells apart entries of one topic, as in
  // the slots' order, so both give one order.
  constexpr int kMaxStretches = 4;
  auto before = [](const IndexEntry* a, const IndexEntry* b) {
    return a->Topic != b->Topic ? a->Topic < b->Topic : a->Sequence < b->Sequence;
  };
  IndexEntry** first = const_cast<IndexEntryList*>(this)->Base::begin();
  const std::int32_t count = Count();
  std::int32_t starts[kMaxStretches + 1] = {0};
  int stretches = 1;
  for (std::int32_t i = 1; i < count; ++i) {
    if (!before(first[i - 1], first[i])) {
      if (stretches == kMaxStretches) return false;
      starts[stretches++] = i;
    }
  }
  starts[stretches] = count;
  for (int k = 1; k < stretches; ++k) std::inplace_merge(first, first + starts[k], first + starts[k + 1], before);
  return true;
}

bool IndexEntryList::SequencesAreTheLists() const {
  const std::int32_t count = Count();
  std::vector<std::uint64_t> seen((static_cast<std::size_t>(count) + 63) / 64, 0);
  IndexEntry* const* items = Base::begin();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t at = items[i]->Sequence - 1;
    if (at < 0 || at >= count) return false;
    std::uint64_t& word = seen[static_cast<std::size_t>(at) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if (word & bit) return false;
    word |= bit;
  }
  return true;
}

auto IndexEntryList::OrderKey() const {
  const bool byName = SortMode == SortByName;
  const std::uint32_t* rank = rank_.data();
  return [byName, rank](const IndexEntry* e) {
    // The topic with its sign bit flipped orders as an unsigned number.
    const std::uint64_t topic = static_cast<std::uint32_t>(e->Topic) ^ 0x80000000u;
    const std::uint64_t r = byName ? rank[static_cast<std::size_t>(e->NameId + 1)] : 0u;
    return r << 32 | topic;
  };
}

bool IndexEntryList::OrderBySlots(std::vector<SortSlot>& slots) const {
  const std::int32_t count = Count();
  if (SortMode == SortByName && !RankNames()) return false;
  try {
    // Sequence breaks the ties, so each must be one the list gave, once;
    // otherwise the order is left to the comparisons.
    if (!SequencesAreTheLists()) return false;
    slots.resize(static_cast<std::size_t>(count));
    IndexEntry* const* items = Base::begin();
    const auto key = OrderKey();
    for (std::int32_t i = 0; i < count; ++i) slots[static_cast<std::size_t>(i)] = {key(items[i]), items[i]};
    SortByWordInPlace(
        slots.data(), slots.size(), [](const SortSlot& slot) { return slot.Key; },
        [](const SortSlot& a, const SortSlot& b) { return a.Entry->Sequence < b.Entry->Sequence; });
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool IndexEntryList::OrderInPlace() const {
  const std::int32_t count = Count();
  if (SortMode == SortByName && !RankNames()) return false;
  try {
    if (!SequencesAreTheLists()) return false;
    IndexEntry** items = const_cast<IndexEntryList*>(this)->Base::begin();
    SortByWordInPlace(items, static_cast<std::size_t>(count), OrderKey(),
                      [](const IndexEntry* a, const IndexEntry* b) { return a->Sequence < b->Sequence; });
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void IndexEntryList::SortIn(std::uint8_t mode, SortRandom& random) {
  // When every Sequence is one the list gave, name, topic and Sequence tell
  // every two entries apart, so the new order does not depend on the old
  // one: the entries appended since the last look need not take their
  // places in the old mode first, and none of them needs to move before
  // something looks at the order. The whole list then waits for Settle,
  // which deals it in the new mode as the sort below would: a writer that
  // restores the name order once its file is written leaves the work
  // undone when nothing looks again.
  if (sequenceInOrder_) {
    SortMode = mode;
    settled_ = 0;
    return;
  }
  FillSlots();
  const std::uint8_t old = SortMode;
  SortMode = mode;
  std::vector<SortSlot> slots;
  if (Count() > 1 && OrderBySlots(slots)) {
    IndexEntry** items = Base::begin();
    for (std::int32_t i = 0, n = Count(); i < n; ++i) items[i] = slots[static_cast<std::size_t>(i)].Entry;
    settled_ = Count();
    return;
  }
  SortMode = old;
  Settle();  // entries added in the old mode take their places in it first
  SortMode = mode;
  Base::Sort(random);
}

void IndexEntryList::SortSettled(SortRandom& random) {
  // Name, topic and Sequence tell every two entries apart, so the order is
  // the one the collection's quicksort gives, whatever the pivots.
  std::vector<SortSlot> slots;
  if (Count() < 2) return;
  if (!OrderBySlots(slots)) {
    Base::Sort(random);
    return;
  }
  IndexEntry** items = Base::begin();
  for (std::int32_t i = 0, n = Count(); i < n; ++i) items[i] = slots[static_cast<std::size_t>(i)].Entry;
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
