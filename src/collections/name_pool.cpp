#include "collections/name_pool.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <utility>

#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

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

NamePool::NamePool(std::int32_t capacity, std::int32_t growth) {
  std::uint32_t perBlock = growth > 1 ? static_cast<std::uint32_t>(growth) : 1u;
  blockBits_ = std::bit_width(perBlock - 1);
  if (blockBits_ > 16) blockBits_ = 16;
  if (capacity > 0) {
    std::size_t slots = 64;
    while (slots / 4 * 3 < static_cast<std::size_t>(capacity)) slots *= 2;
    slots_.assign(slots, Slot{0, NoName});
  }
}

void NamePool::FailIndex() { RunError(213); }

NameId NamePool::Lookup(const NameKey& key) const {
  if (slots_.empty()) return NoName;
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t hash = key.Hash();
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.Index == NoName) return NoName;
    if (slot.Hash == hash && NameKeyText(slot.Index) == key.Text()) return slot.Index;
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
  // 2^31 names would not fit the indices (and their text not the offsets).
  if (count_ == std::numeric_limits<NameId>::max()) RunError(214);
  // At most three quarters full, so that probes stay short and always end at
  // a free slot.
  if (static_cast<std::size_t>(count_) + 1 > slots_.size() / 4 * 3) Grow();
  const std::size_t perBlock = std::size_t{1} << blockBits_;
  const std::size_t at = static_cast<std::size_t>(count_) & (perBlock - 1);
  if (at == 0) {
    std::unique_ptr<std::uint32_t[]> block(new std::uint32_t[perBlock]);
    entryBlocks_.push_back(std::move(block));  // the block goes if this cannot grow
  }
  entryBlocks_.back()[at] = KeepText(text, key.Text());
  const NameId index = count_++;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = key.Hash() & mask;
  while (slots_[i].Index != NoName) i = (i + 1) & mask;
  slots_[i] = Slot{key.Hash(), index};
  return index;
}

std::uint32_t NamePool::KeepText(std::string_view text, std::string_view key) {
  const std::size_t size = 1 + text.size() + key.size();  // at most 511, well below a block
  if (size > textBlockFree_) {
    // Offsets are 32 bits: 2^16 blocks of 64 KB.
    if (textBlocks_.size() >= (std::size_t{1} << (32 - kTextBlockBits))) RunError(214);
    std::unique_ptr<char[]> block(new char[kTextBlockSize]);
    textBlocks_.push_back(std::move(block));  // the block goes if this cannot grow
    textBlockFree_ = kTextBlockSize;
  }
  const std::size_t offset = kTextBlockSize - textBlockFree_;
  char* at = textBlocks_.back().get() + offset;
  at[0] = static_cast<char>(static_cast<std::uint8_t>(text.size()));
  std::copy(text.begin(), text.end(), at + 1);
  std::copy(key.begin(), key.end(), at + 1 + text.size());
  textBlockFree_ -= size;
  return static_cast<std::uint32_t>(((textBlocks_.size() - 1) << kTextBlockBits) | offset);
}

}  // namespace unitdocs
