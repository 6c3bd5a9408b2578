#include "collections/name_pool.h"

#include <memory>

#include "util/strings.h"

namespace unitdocs {

namespace {
const std::string kNoNameText;
}

int CompareNames(std::string_view a, std::string_view b) { return CompareStringsNoCase(a, b) - 1; }

NamePool::NamePool(std::int32_t capacity, std::int32_t growth)
    : SortedLongCollection(capacity, growth), ByIndex(capacity, growth) {}

NameId NamePool::Intern(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  std::int32_t i;
  if (!FindKey(text, i)) {
    auto entry = std::make_unique<NameEntry>(NameEntry{ByIndex.Count(), std::string(text)});
    ByIndex.Insert(entry.get());
    InsertAt(i, entry.get());
    return entry.release()->Index;
  }
  return ItemAt(i)->Index;
}

const std::string& NamePool::NameText(NameId index) const {
  return index == NoName ? kNoNameText : ByIndex.ItemAt(index)->Name;
}

const std::string* NamePool::NamePtr(NameId index) const {
  return index == NoName ? nullptr : &ByIndex.ItemAt(index)->Name;
}

}  // namespace unitdocs
