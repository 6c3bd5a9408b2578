#pragma once
// A declared name: its kind, its topic, its member scope and, for an object
// type, its parent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "collections/name_pool.h"
#include "collections/record_blocks.h"
#include "collections/slot_arena.h"

namespace unitdocs {

// Codes below 64: a symbol keeps its kind in six bits.
enum SymbolKind : std::uint8_t {
  KindConst = 1,
  KindType = 2,
  KindVar = 3,           // variables and fields: the first name of each list
  KindVariantTag = 4,    // tag fields of record variant parts
  KindNamespace = 7,     // the unit list and NullSymbol
  KindTopic = 8,         // free-standing "#T" topics
  KindAlias = 9,         // later names of a variable or field list (AliasSymbol)
  KindUnit = 13,
  KindRecord = 18,       // a record type's name not declared before
  KindRoutine = 19,
  KindObject = 21,       // an object type's name not declared before
};

class Scope;
class SymbolBlocks;

/// A symbol is a small record (24 bytes) with no virtual functions: the
/// symbol table makes millions of them. One of kind KindAlias is always an
/// AliasSymbol. Scopes and other symbols go by their numbers in the
/// SymbolBlocks the symbol was made in, half the size of a pointer; the
/// blocks are found from the symbol's own address.
class Symbol {
 public:
  /// REQUIRES: made by SymbolBlocks (owner is a scope number or kNone).
  Symbol(unitdocs::NameId nameId, std::uint8_t kind, std::uint32_t owner);
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;

  /// The member of that name in the member scope (and, for an object whose
  /// scope passes lookups on, in its ancestors); an alias looks in its
  /// target. None without a member scope.
  Symbol* FindMember(std::string_view name) const;
  /// The same for a name given by its index in the pool.
  Symbol* FindMemberId(unitdocs::NameId id) const;
  /// An object type's parent (kept with its member scope, since only objects
  /// have one); none for other symbols.
  Symbol* Ancestor() const;
  /// The top scope when it was created; none for NullSymbol.
  Scope* Owner() const;
  /// The member scope, created the first time the symbol is pushed; none before.
  Scope* Members() const;

  unitdocs::NameId NameId;                // the name in GlobalNames
  std::int32_t Topic = 0;                 // 0 for none
  std::uint32_t Kind : 6;                 // a SymbolKind

 private:
  friend class Scope;
  friend class SymbolTable;
  // The symbol table's list of the symbols of this name: the one declared
  // before it (see SymbolTable::ChainOf), or all ones. Kept here, where it
  // costs no room.
  std::uint32_t previousOfName_ : 26;
  // The next symbol declared in the same scope, by its number; none: all ones.
  std::uint32_t nextInScope_ = ~0u;
  std::uint32_t owner_;            // the scope number of Owner, or all ones
  std::uint32_t members_ = ~0u;    // the scope number of Members, or all ones
};

/// The second and later names of a variable or field list: it stands for the
/// first name. Its kind is always KindAlias; only the kind tells it from
/// another symbol.
class AliasSymbol final : public Symbol {
 public:
  AliasSymbol(unitdocs::NameId nameId, std::uint32_t owner) : Symbol(nameId, KindAlias, owner) {}

  Symbol* Target = nullptr;
};

/// Destroys symbol as what its kind says it is.
inline void DestroySymbol(Symbol* symbol) {
  if (symbol->Kind == KindAlias)
    static_cast<AliasSymbol*>(symbol)->~AliasSymbol();
  else
    symbol->~Symbol();
}

/// The blocks the symbol table makes its symbols in, which number them:
/// symbols in the order made, aliases (in blocks of their own, being larger)
/// likewise with the top bit set; and every scope, numbered in the order
/// made. The blocks own the scopes and free the symbols' memory; the scopes
/// destroy the symbols they hold.
class SymbolBlocks {
 public:
  static constexpr std::uint32_t kNone = ~0u;
  static constexpr std::uint32_t kAliasBit = 1u << 31;

  /// Blocks for symbols whose names live in names (borrowed).
  explicit SymbolBlocks(const NamePool& names);
  ~SymbolBlocks();
  SymbolBlocks(const SymbolBlocks&) = delete;
  SymbolBlocks& operator=(const SymbolBlocks&) = delete;
  /// The pool of the symbols' names.
  const NamePool& Names() const { return names_; }

  /// A new symbol of that kind (an AliasSymbol for KindAlias) in no scope
  /// yet, whose Owner is owner (may be none), and its number in number; a
  /// shortage of memory throws std::bad_alloc, as do 2^31 - 1 symbols or
  /// aliases.
  Symbol* Make(unitdocs::NameId id, std::uint8_t kind, const Scope* owner, std::uint32_t& number);
  /// The symbol of a number Make gave.
  Symbol* At(std::uint32_t number) const {
    if (number & kAliasBit) return aliases_.At(number & ~kAliasBit);
    return symbols_.At(number);
  }
  /// A new empty scope owned by ownerSymbol (none for RootScope), kept until
  /// the blocks go; a shortage of memory throws std::bad_alloc.
  Scope* NewScope(Symbol* ownerSymbol);
  /// Number of scopes made.
  std::uint32_t ScopeCount() const { return static_cast<std::uint32_t>(scopes_.size()); }
  /// The scope of a number; none for kNone.
  Scope* ScopeAt(std::uint32_t number) const { return number == kNone ? nullptr : scopes_[number]; }

  /// Where the scopes keep their slots and tables.
  SlotArena& Arena() const { return arena_; }

  /// The blocks a symbol was made in.
  static const SymbolBlocks& Of(const Symbol& symbol) {
    const auto base = reinterpret_cast<std::uintptr_t>(&symbol) & ~(kBlockBytes - 1);
    return *reinterpret_cast<const BlockHeader*>(base)->Blocks;
  }

 private:
  // Blocks of kBlockBytes aligned on their size, so that a record's address
  // leads to the header at the start of its block.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 17;
  struct BlockHeader {
    const SymbolBlocks* Blocks;
  };
  template <class Record>
  class Aligned {
   public:
    explicit Aligned(const SymbolBlocks& owner) : owner_(owner) {}
    ~Aligned();
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    template <class... Args>
    Record* New(Args&&... args);
    Record* At(std::size_t index) const {
      return std::launder(reinterpret_cast<Record*>(blocks_[index / kPerBlock] + kFirst + (index % kPerBlock) * sizeof(Record)));
    }
    std::size_t Count() const { return count_; }

   private:
    static constexpr std::size_t kFirst = (sizeof(BlockHeader) + alignof(Record) - 1) / alignof(Record) * alignof(Record);
    static constexpr std::size_t kPerBlock = (kBlockBytes - kFirst) / sizeof(Record);
    const SymbolBlocks& owner_;
    std::vector<char*> blocks_;
    std::size_t count_ = 0;
  };

  const NamePool& names_;
  Aligned<Symbol> symbols_;
  Aligned<AliasSymbol> aliases_;
  // The scopes live in blocks of their own, apart from the slots and tables
  // they free before the help file is written: those lie together, so that
  // their pages go back to the system with them. Destroyed first (by the
  // destructor), since they destroy the symbols.
  mutable SlotArena arena_;
  RecordBlocks<Scope, 1024> scopeRecords_;
  std::vector<Scope*> scopes_;  // by number
};

inline Scope* Symbol::Owner() const { return SymbolBlocks::Of(*this).ScopeAt(owner_); }
inline Scope* Symbol::Members() const { return SymbolBlocks::Of(*this).ScopeAt(members_); }

}  // namespace unitdocs
