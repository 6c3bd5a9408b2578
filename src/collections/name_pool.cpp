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

namespace {

// FNV-1a over the upper-cased bytes.
constexpr std::uint32_t kHashBasis = 2166136261u;
constexpr std::uint32_t HashStep(std::uint32_t hash, char upper) {
  return (hash ^ static_cast<std::uint8_t>(upper)) * 16777619u;
}

}  // namespace

NameKey::NameKey(std::string_view name) : length_(name.size() < sizeof text_ ? name.size() : sizeof text_) {
  std::uint32_t hash = kHashBasis;
  for (std::size_t i = 0; i < length_; ++i) {
    char upper = UpperChar(name[i]);
    text_[i] = upper;
    hash = HashStep(hash, upper);
  }
  hash_ = hash;
}

NamePool::NamePool(std::int32_t capacity, std::int32_t growth) {
  std::uint32_t perBlock = growth > 1 ? static_cast<std::uint32_t>(growth) : 1u;
  blockBits_ = std::bit_width(perBlock - 1);
  if (blockBits_ > 16) blockBits_ = 16;
  if (capacity > 0) {
    int bits = 6;
    while ((std::size_t{1} << bits) / 4 * 3 < static_cast<std::size_t>(capacity)) ++bits;
    slots_.assign(std::size_t{1} << bits, 0);
    slotBits_ = bits;
  }
}

void NamePool::FailIndex() { RunError(213); }

NameId NamePool::Lookup(const NameKey& key) const {
  // The empty name is known without the hash, which may be released.
  if (key.Text().empty()) return emptyName_;
  if (slots_.empty()) {
    if (count_ == 0) return NoName;
    // Released: at most three quarters full again.
    int bits = 6;
    while ((std::size_t{1} << bits) / 4 * 3 < static_cast<std::size_t>(count_)) ++bits;
    Rehash(bits);
  }
  // The slots' low bits (their index bits) hold the index + 1, the others
  // the hash's tag: one mask tells them apart.
  const std::uint32_t* slots = slots_.data();
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t low = static_cast<std::uint32_t>(mask);
  const std::uint32_t hash = key.Hash();
  const std::uint32_t tag = hash & ~low;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots[i];
    if (slot == 0) return NoName;
    if ((slot & ~low) == tag) {
      const NameId index = static_cast<NameId>((slot & low) - 1);
      if (NameKeyText(index) == key.Text()) return index;
    }
  }
}

void NamePool::Place(std::uint32_t hash, NameId index) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = TagOf(hash) | static_cast<std::uint32_t>(index + 1);
}

void NamePool::Grow() { Rehash(slots_.empty() ? 6 : slotBits_ + 1); }

void NamePool::ReleaseHash() {
  std::vector<std::uint32_t>().swap(slots_);
  slotBits_ = 0;
}

void NamePool::Rehash(int bits) const {
  // The slots keep only part of each hash: the keys give the rest.
  std::vector<std::uint32_t>(std::size_t{1} << bits, 0).swap(slots_);
  slotBits_ = bits;
  // A large table's slots lie far apart in memory: each name's hash is made
  // a few names before it is placed, and its first slot fetched meanwhile.
  constexpr NameId kAhead = 8;
  std::uint32_t hashes[kAhead];
  const std::size_t mask = slots_.size() - 1;
  for (NameId index = 0; index < count_ + kAhead; ++index) {
    if (index >= kAhead) Place(hashes[index % kAhead], index - kAhead);
    if (index < count_) {
      std::uint32_t hash = kHashBasis;
      for (char upper : NameKeyText(index)) hash = HashStep(hash, upper);
      hashes[index % kAhead] = hash;
      __builtin_prefetch(slots_.data() + (hash & mask), 1);
    }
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
  Place(key.Hash(), index);
  if (text.empty()) emptyName_ = index;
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
