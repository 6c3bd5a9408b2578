#pragma once
// The pool of interned identifier names. Every distinct name, compared
// without regard to case, is stored once, in the spelling of its first
// interning, and is known everywhere by its index in order of first
// appearance. The run owns one pool, GlobalNames, and hands it by reference
// to whatever needs names.

#include <cstdint>
#include <string>
#include <string_view>

#include "collections/long_collection.h"
#include "collections/sorted_long_collection.h"

namespace unitdocs {

/// Index of a name in a NamePool; NoName (-1) where a field holds no name.
using NameId = std::int32_t;
constexpr NameId NoName = -1;

/// Case-insensitive order of names: -1, 0 or 1. Letters are upper-cased
/// (ASCII and the code page 437 letters), then codes compare unsigned; a
/// prefix sorts first.
int CompareNames(std::string_view a, std::string_view b);

struct NameEntry {
  unitdocs::NameId Index;  // the number of names interned before this one
  std::string Name;        // at most 255 characters
};

/// The sorted view owns the entries; ByIndex borrows the same entries in
/// order of first interning, so slot k holds the entry whose Index is k.
class NamePool final : public SortedLongCollection<NameEntry*, std::string_view> {
 public:
  /// The run creates GlobalNames with capacity 0 and growth 128.
  NamePool(std::int32_t capacity, std::int32_t growth);

  /// The index of text, interned now when no name equal to it without regard
  /// to case is stored yet. Text beyond 255 characters is cut.
  NameId Intern(std::string_view text);
  /// The stored spelling; empty for NoName. An index that Intern never
  /// returned ends the run with run-time error 213.
  const std::string& NameText(NameId index) const;
  /// The stored name (read-only), or null for NoName.
  const std::string* NamePtr(NameId index) const;

  /// Names in case-insensitive order.
  int CompareKeys(std::string_view key1, std::string_view key2) const override {
    return CompareNames(key1, key2);
  }
  /// The entry's name.
  std::string_view ItemKey(NameEntry* item) const override { return item->Name; }

 private:
  LongCollection<NameEntry*, KeepItems> ByIndex;
};

}  // namespace unitdocs
