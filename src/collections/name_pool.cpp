#include "collections/name_pool.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "util/strings.h"

namespace unitdocs {

namespace {
const std::string kNoNameText;
}

int CompareNames(std::string_view a, std::string_view b) { return CompareStringsNoCase(a, b) - 1; }

NameKey::NameKey(std::string_view name) : length_(name.size() < sizeof text_ ? name.size() : sizeof text_) {
  // FNV-1a over the upper-cased bytes.
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < length_; ++i) {
    char upper = UpperChar(name[i]);
    text_[i] = upper;
    hash = (hash ^ static_cast<std::uint8_t>(upper)) * 16777619u;
  }
  hash_ = hash;
}

NameId NamePool::Lookup(const NameKey& key) const {
  if (slots_.empty()) return NoName;
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t hash = key.Hash();
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.Index == NoName) return NoName;
    if (slot.Hash == hash && ByIndex.ItemAt(slot.Index)->Key == key.Text()) return slot.Index;
  }
}

void NamePool::Grow() {
  std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2, Slot{0, NoName});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Index == NoName) continue;
    std::size_t i = slot.Hash & mask;
    while (slots_[i].Index != NoName) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

NameId NamePool::Intern(std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  NameKey key(text);
  NameId id = Lookup(key);
  if (id != NoName) return id;
  // At most half full, so that probes stay short and always end at a free slot.
  if (static_cast<std::size_t>(ByIndex.Count()) + 1 > slots_.size() / 2) Grow();
  auto entry = std::make_unique<NameEntry>(NameEntry{ByIndex.Count(), std::string(text), KeepKey(key.Text())});
  ByIndex.Insert(entry.get());
  NameEntry* stored = entry.release();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = key.Hash() & mask;
  while (slots_[i].Index != NoName) i = (i + 1) & mask;
  slots_[i] = Slot{key.Hash(), stored->Index};
  return stored->Index;
}

std::string_view NamePool::KeepKey(std::string_view key) {
  constexpr std::size_t kBlockSize = 16 * 1024;  // well above the longest name
  if (key.empty()) return {};
  if (key.size() > keyBlockFree_) {
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    keyBlocks_.push_back(std::move(block));  // the block goes if this cannot grow
    keyBlockFree_ = kBlockSize;
  }
  char* at = keyBlocks_.back().get() + (kBlockSize - keyBlockFree_);
  std::copy(key.begin(), key.end(), at);
  keyBlockFree_ -= key.size();
  return {at, key.size()};
}

const std::string& NamePool::NoNameText() { return kNoNameText; }

const std::string* NamePool::NamePtr(NameId index) const {
  return index == NoName ? nullptr : &ByIndex.ItemAt(index)->Name;
}

}  // namespace unitdocs
