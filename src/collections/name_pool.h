#pragma once
// The pool of interned identifier names. Every distinct name, compared
// without regard to case, is stored once, in the spelling of its first
// interning, and is known everywhere by its index in order of first
// appearance. The run owns one pool, GlobalNames, and hands it by reference
// to whatever needs names.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collections/long_collection.h"
#include "util/strings.h"

namespace unitdocs {

/// Index of a name in a NamePool; NoName (-1) where a field holds no name.
using NameId = std::int32_t;
constexpr NameId NoName = -1;

/// Case-insensitive order of names: -1, 0 or 1. Letters are upper-cased
/// (ASCII and the code page 437 letters), then codes compare unsigned; a
/// prefix sorts first.
int CompareNames(std::string_view a, std::string_view b);

/// The order of CompareNames on names already upper-cased (NameKey).
inline int CompareNameKeys(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

/// True when name upper-cased and cut to 255 characters is key (a NameKey's
/// text), without making the key: a check whose answer is mostly yes.
inline bool NameMatchesKey(std::string_view name, std::string_view key) {
  const std::size_t n = name.size() < 255 ? name.size() : 255;
  if (n != key.size()) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (UpperChar(name[i]) != key[i]) return false;
  return true;
}

/// A name upper-cased (and cut to 255 characters) once, so that hashing and
/// sorting compare bytes instead of upper-casing at every step.
class NameKey {
 public:
  explicit NameKey(std::string_view name);
  std::string_view Text() const { return {text_, length_}; }
  /// The hash of Text, computed while upper-casing.
  std::uint32_t Hash() const { return hash_; }

 private:
  char text_[255];
  std::size_t length_;
  std::uint32_t hash_;
};

/// Entries are numbered in order of first interning, and entry k is the one
/// whose index is k; a hash of the upper-cased names finds a stored name in
/// constant time.
///
/// A name costs a 4-byte record plus its length byte, spelling and
/// upper-cased key back to back in large text blocks: no string object or
/// heap block per name.
///
/// The hash is an open-addressing table of 4-byte slots probed linearly and
/// kept at most three quarters full. A table of 2^b slots holds fewer than
/// 2^b names, so a slot keeps the index + 1 in its low b bits and the hash's
/// high bits above them: a probe reads one slot (sixteen share a cache line)
/// and compares the names only when those bits agree.
class NamePool {
 public:
  /// A pool with hash room for capacity names (it grows as needed) whose
  /// entries are kept growth at a time (rounded up to a power of two). The
  /// run creates GlobalNames with capacity 0 and growth 128.
  NamePool(std::int32_t capacity, std::int32_t growth);
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;

  /// The index of text, interned now when no name equal to it without regard
  /// to case is stored yet. Text beyond 255 characters is cut.
  NameId Intern(std::string_view text);
  /// The index of text if it was interned (without regard to case), else
  /// NoName; interns nothing.
  NameId Lookup(std::string_view text) const { return Lookup(NameKey(text)); }
  /// The same for a name upper-cased already.
  NameId Lookup(const NameKey& key) const;
  /// The stored spelling, valid for the pool's life; empty for NoName. An
  /// index that Intern never returned ends the run with run-time error 213.
  std::string_view NameText(NameId index) const {
    if (index == NoName) return {};
    const char* at = TextAt(index);
    return {at + 1, static_cast<std::uint8_t>(at[0])};
  }
  /// The upper-cased name of a valid index (not NoName).
  std::string_view NameKeyText(NameId index) const {
    const char* at = TextAt(index);
    const std::size_t length = static_cast<std::uint8_t>(at[0]);
    return {at + 1 + length, length};
  }
  /// Number of names interned.
  std::int32_t Count() const { return count_; }
  /// Frees the hash, for a run that is done looking names up (the help
  /// file's sorts need the room); the next Lookup or Intern makes it again.
  void ReleaseHash();

 private:
  // A name is stored as its length (one byte: both are cut at 255), its
  // spelling, then its upper-cased key, never across the end of a block.
  static constexpr int kTextBlockBits = 16;
  static constexpr std::size_t kTextBlockSize = std::size_t{1} << kTextBlockBits;

  /// The stored bytes of index; an index that Intern never returned ends the
  /// run with run-time error 213.
  const char* TextAt(NameId index) const {
    if (index < 0 || index >= count_) FailIndex();
    const std::uint32_t at = entryBlocks_[static_cast<std::size_t>(index) >> blockBits_]
                                         [static_cast<std::size_t>(index) & ((std::size_t{1} << blockBits_) - 1)];
    return textBlocks_[at >> kTextBlockBits].get() + (at & (kTextBlockSize - 1));
  }
  [[noreturn]] static void FailIndex();

  void Grow();
  /// Makes the hash anew with 2^bits slots for every name. The hash is only
  /// a record of the names, hence const.
  void Rehash(int bits) const;
  /// Stores index, of a name with that hash, in a free slot.
  void Place(std::uint32_t hash, NameId index) const;
  /// The part of a slot that holds the hash's high bits.
  std::uint32_t TagOf(std::uint32_t hash) const {
    return static_cast<std::uint32_t>(std::uint64_t{hash} >> slotBits_ << slotBits_);
  }

  /// Stores the length, spelling and key of a new name; returns where.
  std::uint32_t KeepText(std::string_view text, std::string_view key);

  // Where each name's bytes start in textBlocks_ (block number, then offset),
  // back to back in blocks of 2^blockBits_ that never move.
  std::vector<std::unique_ptr<std::uint32_t[]>> entryBlocks_;
  int blockBits_;
  std::int32_t count_ = 0;
  mutable std::vector<std::uint32_t> slots_;  // 2^slotBits_ of them, or none; 0: free
  mutable int slotBits_ = 0;
  NameId emptyName_ = NoName;  // the index of the empty name, once interned
  std::vector<std::unique_ptr<char[]>> textBlocks_;
  std::size_t textBlockFree_ = 0;  // bytes left at the end of the last block
};

}  // namespace unitdocs
