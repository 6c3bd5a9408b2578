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
  auto* entry = new (std::nothrow) IndexEntry;
  if (entry == nullptr) return;
  entry->Topic = topic;
  entry->Sequence = Count() + 1;
  entry->QualifierId = qualifierId;
  entry->NameId = nameId;
  Insert(entry);
}

void IndexEntryList::Insert(IndexEntry* entry) {
  // Appending keeps the settled part as it is; a full array that cannot grow
  // ends the run here, as a sorted insertion would.
  Base::InsertAt(Count(), entry);
}

void IndexEntryList::SettleAppended() const {
  // The list itself is not const: the entries only move to the places that
  // inserting them one at a time would have given them.
  auto* self = const_cast<IndexEntryList*>(this);
  IndexEntry** first = self->Base::begin();
  IndexEntry** middle = first + settled_;
  IndexEntry** last = first + Count();
  auto before = [this](const IndexEntry* a, const IndexEntry* b) { return CompareKeys(a, b) < 0; };
  // Both steps are stable and the merge takes the older entry first among
  // equal keys: each entry ends after every entry with its key added before it.
  std::stable_sort(middle, last, before);
  std::inplace_merge(first, middle, last, before);
  settled_ = Count();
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
