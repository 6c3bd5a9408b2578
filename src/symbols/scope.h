#pragma once
// A scope: the symbols declared in one unit, record or object, in two orders:
// sorted by name (by index) and in declaration order (the chain from
// FirstSymbol through NextDeclared). Lookups by name go through a hash of the
// names' pool indices, since the parser looks up every identifier it links:
// an open-addressing table of 4-byte entries, probed linearly and kept at
// most three quarters full, so that a lookup reads a few adjacent entries. A
// table of 2^b entries holds fewer than 2^b symbols, so an entry keeps the
// symbol's slot + 1 in its low b bits and bits of the name's hash above
// them: a probe visits a symbol only when those agree. A scope of a few
// names (parameters, most records) has no table: its slots are read one by
// one.
//
// Only the few readers of the sorted order need it, and only after the
// declarations: a symbol is appended to the slots when declared and put in
// its place when the sorted order is next read (the new ones sorted, then
// merged with the rest), so that N names declared in any order cost
// N log N comparisons rather than a block move each.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sorted_long_collection.h"
#include "symbols/symbol.h"

namespace unitdocs {

/// The disposal of a scope's symbols: the symbol table made them in blocks
/// of its own, which it frees itself, so they are only destroyed.
struct DestroySymbols {
  void operator()(Symbol* symbol) const { DestroySymbol(symbol); }
};

class Scope final : public SortedLongCollection<Symbol*, std::string_view, DestroySymbols> {
 public:
  /// An empty scope (capacity 0, growth 8, no duplicates) whose symbols are
  /// made in blocks, and whose names live in the blocks' pool.
  Scope(const SymbolBlocks& blocks, Symbol* ownerSymbol);
  /// Destroys the symbols and gives the slots and the table back to the blocks' arena.
  ~Scope() override;

  /// Appends symbol, numbered number in the blocks, to the declaration chain
  /// and inserts it by name. REQUIRES: the scope holds no symbol of its name
  /// (SymbolTable::Declare has looked).
  void InsertDeclared(Symbol* symbol, std::uint32_t number);
  /// The symbol declared after symbol in this scope; none after the last.
  Symbol* NextDeclared(const Symbol& symbol) const {
    return symbol.nextInScope_ == SymbolBlocks::kNone ? nullptr : blocks_.At(symbol.nextInScope_);
  }

  /// The symbol of that name in this scope alone, compared without regard to
  /// case; none when absent.
  Symbol* Find(std::string_view name) const { return FindId(Names().Lookup(name)); }
  /// The same for a name given by its index in the pool (none for NoName).
  Symbol* FindId(NameId id) const {
    if (id == NoName) return nullptr;
    Symbol* const* items = SortedLongCollection::begin();
    if (!byId_) {
      if (Count() > kWithoutTable) return FindSorted(id);
      for (std::int32_t i = 0, n = Count(); i < n; ++i)
        if (items[i]->NameId == id) return items[i];
      return nullptr;
    }
    const std::size_t mask = (std::size_t{1} << slotBits_) - 1;
    const std::uint32_t hash = HashOf(id);
    const std::uint32_t tag = TagOf(hash);
    for (std::size_t i = SlotOf(hash);; i = (i + 1) & mask) {
      const std::uint32_t entry = byId_[i];
      if (entry == 0) return nullptr;
      if ((entry & ~static_cast<std::uint32_t>(mask)) == tag) {
        Symbol* symbol = items[(entry & mask) - 1];
        if (symbol->NameId == id) return symbol;
      }
    }
  }
  /// Asks the processor for the table entry where a lookup of id starts, so
  /// that the entry arrives while other work goes on.
  void PrefetchId(NameId id) const {
    if (byId_) __builtin_prefetch(byId_ + SlotOf(HashOf(id)));
  }
  /// The pool the names of this scope live in.
  const NamePool& Names() const { return blocks_.Names(); }

  /// The sorted order, read by index (REQUIRES 0 <= index < Count, else
  /// run-time error 213), by range or by key.
  Symbol* ItemAt(std::int32_t index) const {
    PlaceInserted();
    return SortedLongCollection::ItemAt(index);
  }
  Symbol* const* begin() const {
    PlaceInserted();
    return SortedLongCollection::begin();
  }
  Symbol* const* end() const {
    PlaceInserted();
    return SortedLongCollection::end();
  }
  template <class Action>
  void ForEachItem(Action&& action) const {
    PlaceInserted();
    SortedLongCollection::ForEachItem(std::forward<Action>(action));
  }
  bool FindKey(std::string_view key, std::int32_t& index) const {
    PlaceInserted();
    return SortedLongCollection::FindKey(key, index);
  }
  std::int32_t IndexOf(Symbol* item) const override {
    PlaceInserted();
    return SortedLongCollection::IndexOf(item);
  }

  /// Upper-cased names in byte order: the case-insensitive order of names.
  int CompareKeys(std::string_view key1, std::string_view key2) const override {
    return CompareNameKeys(key1, key2);
  }
  /// The symbol's upper-cased name.
  std::string_view ItemKey(Symbol* item) const override { return Names().NameKeyText(item->NameId); }

  Symbol* OwnerSymbol;              // the symbol whose member scope this is
  Symbol* Ancestor = nullptr;       // the owner's parent, when it is an object type (SymbolTable::SetAncestor)
  Symbol* FirstSymbol = nullptr;    // declaration order: first ...
  Symbol* LastSymbol = nullptr;     // ... and last symbol inserted

 private:
  // Symbols enter with their numbers (InsertDeclared), which this cannot know.
  void Insert(Symbol* symbol) override;
  // The slots and the table come from the blocks' arena, which hands them
  // back to the system together before the help file is written.
  void* ResizeSlots(void* block, std::size_t oldSize, std::size_t newSize) override;
  void FreeSlots(void* block, std::size_t size) override;

  // Symbols enter only through InsertDeclared and stay until ReleaseSlots,
  // so that the hash by name and the declaration chain stay true to the
  // sorted slots.
  using SortedLongCollection::Clear;
  using SortedLongCollection::DisposeAll;
  using SortedLongCollection::InsertAt;
  using SortedLongCollection::PutAt;
  using SortedLongCollection::Sort;

  friend class SymbolTable;   // marks the scopes whose lookups it remembers
  friend class SymbolBlocks;  // numbers the scopes

  /// Puts the symbols appended since the sorted order was last read in their
  /// places. The sorted order is what the scope holds; the slots are only its
  /// record, hence const.
  void PlaceInserted() const {
    if (sortedCount_ < Count()) const_cast<Scope*>(this)->SortInserted();
  }
  void SortInserted();

  // Scopes of at most this many symbols are searched without a table.
  static constexpr std::int32_t kWithoutTable = 16;

  // Fibonacci hashing: pool indices are dense, and the top bits of the
  // product spread neighbours apart. They choose the entry; the bits below
  // them are the tag.
  static std::uint32_t HashOf(NameId id) { return static_cast<std::uint32_t>(id) * 2654435769u; }
  std::size_t SlotOf(std::uint32_t hash) const { return hash >> (32 - slotBits_); }
  std::uint32_t TagOf(std::uint32_t hash) const {
    return static_cast<std::uint32_t>(std::uint64_t{hash} << slotBits_);
  }
  void StoreById(NameId id, std::int32_t position);
  /// Frees the table; lookups then search the sorted order.
  void ReleaseTable();
  /// Frees the table and the sorted slots, leaving the scope empty but its
  /// declaration chain whole (see SymbolTable::ReleaseScopes).
  void ReleaseSlots();
  /// A lookup in a large scope without a table: a binary search.
  Symbol* FindSorted(NameId id) const;
  /// Makes a table of 2^bits entries for every symbol of the scope.
  void RebuildById(int bits);

  const SymbolBlocks& blocks_;
  std::uint32_t* byId_ = nullptr;  // the same symbols by name; 2^slotBits_ entries (0: free), or none
  int slotBits_ = 0;
  std::int32_t idCount_ = 0;
  std::int32_t sortedCount_ = 0;       // the slots before it are in sorted order
  std::uint32_t settledGeneration_ = 0;  // see SymbolTable::SettleStack
  std::int32_t settledPosition_ = 0;     // its place on the stack when settled
  std::uint32_t number_ = SymbolBlocks::kNone;  // in blocks_
};

/// The symbol of that name in scope; failing that, when the scope belongs to
/// an object symbol (KindObject) with an ancestor, the ancestor's member.
/// Ends also when an object is, directly or through others, its own ancestor.
Symbol* ScopeLookup(const Scope& scope, std::string_view name);
/// The same for a name given by its index in the pool (none for NoName).
Symbol* ScopeLookupId(const Scope& scope, NameId id);

}  // namespace unitdocs
