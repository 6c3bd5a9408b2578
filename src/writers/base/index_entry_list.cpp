#include "writers/base/index_entry_list.h"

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
  std::int32_t i;
  if (FindKey(entry, i)) {
    const IndexEntry* const* items = begin();
    while (i < Count() && CompareKeys(items[i], entry) == 0) ++i;
  }
  InsertAt(i, entry);
}

int IndexEntryList::CompareKeys(const IndexEntry* a, const IndexEntry* b) const {
  // The key is the name (mode 0 only), a zero byte and the topic number: a
  // zero byte sorts below every character, so comparing the names first and
  // the topics after gives the same order without building key strings. The
  // whole topic number is compared, so topics beyond 65,535 do not collide.
  int c = 0;
  if (SortMode == SortByName) c = CompareNames(names_.NameText(a->NameId), names_.NameText(b->NameId));
  if (c == 0 && a->Topic != b->Topic) c = a->Topic < b->Topic ? -1 : 1;
  if (c == 0 && Sorting()) c = a->Sequence < b->Sequence ? -1 : 1;
  return c;
}

}  // namespace unitdocs
