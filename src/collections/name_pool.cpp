#include "collections/name_pool.h"

#include <memory>

#include "util/strings.h"

namespace unitdocs {

namespace {
const std::string kNoNameText;
}

int CompareNames(std::string_view a, std::string_view b) { return CompareStringsNoCase(a, b) - 1; }

NameKey::NameKey(std::string_view name) : length_(name.size() < sizeof text_ ? name.size() : sizeof text_) {
  for (std::size_t i = 0; i < length_; ++i) text_[i] = UpperChar(name[i]);
}

NameId NamePool::Intern(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  NameKey key(text);
  NameId id = Lookup(key);
  if (id != NoName) return id;
  auto entry = std::make_unique<NameEntry>(NameEntry{ByIndex.Count(), std::string(text), std::string(key.Text())});
  ByIndex.Insert(entry.get());
  NameEntry* stored = entry.release();
  byKey_.emplace(stored->Key, stored->Index);
  return stored->Index;
}

const std::string& NamePool::NameText(NameId index) const {
  return index == NoName ? kNoNameText : ByIndex.ItemAt(index)->Name;
}

const std::string* NamePool::NamePtr(NameId index) const {
  return index == NoName ? nullptr : &ByIndex.ItemAt(index)->Name;
}

}  // namespace unitdocs
