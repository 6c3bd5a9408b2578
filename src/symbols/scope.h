#pragma once
// A scope: the symbols declared in one unit, record or object, in two orders:
// sorted by name (by index) and in declaration order (the chain from
// FirstSymbol through NextInScope). Lookups by name go through a hash of the
// names' pool indices, since the parser looks up every identifier it links:
// an open-addressing table of {index, symbol} probed linearly and kept at
// most half full, so that a lookup reads one or two adjacent slots.

#include <cstdint>
#include <string_view>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sorted_long_collection.h"
#include "symbols/symbol.h"

namespace unitdocs {

class Scope final : public SortedLongCollection<Symbol*, std::string_view> {
 public:
  /// An empty scope (capacity 8, growth 8, no duplicates) whose names live in
  /// names.
  Scope(const NamePool& names, Symbol* ownerSymbol);

  /// Appends symbol to the declaration chain and inserts it by name. A symbol
  /// whose name the scope holds already is neither chained nor stored.
  void Insert(Symbol* symbol) override;

  /// The symbol of that name in this scope alone, compared without regard to
  /// case; none when absent.
  Symbol* Find(std::string_view name) const { return FindId(names_.Lookup(name)); }
  /// The same for a name given by its index in the pool (none for NoName).
  Symbol* FindId(NameId id) const {
    if (id == NoName || byId_.empty()) return nullptr;
    const std::size_t mask = byId_.size() - 1;
    for (std::size_t i = SlotOf(id);; i = (i + 1) & mask) {
      const IdSlot& slot = byId_[i];
      if (slot.Id == id) return slot.Symbol;
      if (slot.Id == NoName) return nullptr;
    }
  }
  /// The pool the names of this scope live in.
  const NamePool& Names() const { return names_; }

  /// Upper-cased names in byte order: the case-insensitive order of names.
  int CompareKeys(std::string_view key1, std::string_view key2) const override {
    return CompareNameKeys(key1, key2);
  }
  /// The symbol's upper-cased name.
  std::string_view ItemKey(Symbol* item) const override { return names_.NameKeyText(item->NameId); }

  Symbol* OwnerSymbol;              // the symbol whose member scope this is
  Symbol* FirstSymbol = nullptr;    // declaration order: first ...
  Symbol* LastSymbol = nullptr;     // ... and last symbol inserted

 private:
  // Symbols enter only through Insert and stay for the run, so that the hash
  // by name and the declaration chain stay true to the sorted slots.
  using SortedLongCollection::Clear;
  using SortedLongCollection::DisposeAll;
  using SortedLongCollection::InsertAt;
  using SortedLongCollection::PutAt;

  struct IdSlot {
    NameId Id;  // NoName: the slot is free
    unitdocs::Symbol* Symbol;
  };

  // Fibonacci hashing: pool indices are dense, and the top bits of the
  // product spread neighbours apart.
  std::size_t SlotOf(NameId id) const {
    return (static_cast<std::uint32_t>(id) * 2654435769u) >> (32 - slotBits_);
  }
  void StoreById(Symbol* symbol);
  void GrowById();

  const NamePool& names_;
  std::vector<IdSlot> byId_;  // the same symbols by name; 2^slotBits_ slots, or none
  int slotBits_ = 0;
  std::int32_t idCount_ = 0;
};

/// The symbol of that name in scope; failing that, when the scope belongs to
/// an object symbol (KindObject) with an ancestor, the ancestor's member.
/// Ends also when an object is, directly or through others, its own ancestor.
Symbol* ScopeLookup(const Scope& scope, std::string_view name);
/// The same for a name given by its index in the pool (none for NoName).
Symbol* ScopeLookupId(const Scope& scope, NameId id);

}  // namespace unitdocs
