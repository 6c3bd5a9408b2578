#pragma once
// A declared name: its kind, its topic, its member scope and, for an object
// type, its parent.

#include <cstdint>
#include <memory>
#include <string_view>

#include "collections/name_pool.h"
#include "collections/record_blocks.h"

namespace unitdocs {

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

/// A symbol is a small record (32 bytes) with no virtual functions: the
/// symbol table makes millions of them. One of kind KindAlias is always an
/// AliasSymbol. Where another symbol is linked for the table's own use, it
/// goes by its number in SymbolBlocks, half the size of a pointer.
class Symbol {
 public:
  Symbol(unitdocs::NameId nameId, std::uint8_t kind, Scope* owner);
  /// Destroys the member scope and with it every symbol in it.
  ~Symbol();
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

 public:
  Scope* Owner;                           // the top scope when it was created; none for NullSymbol
  std::unique_ptr<Scope> Members;         // created the first time the symbol is pushed
};

/// The second and later names of a variable or field list: it stands for the
/// first name. Its kind is always KindAlias; only the kind tells it from
/// another symbol.
class AliasSymbol final : public Symbol {
 public:
  AliasSymbol(unitdocs::NameId nameId, Scope* owner) : Symbol(nameId, KindAlias, owner) {}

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
/// likewise with the top bit set. The blocks free their memory but destroy
/// nothing: the scopes holding the symbols do.
class SymbolBlocks {
 public:
  static constexpr std::uint32_t kNone = ~0u;
  static constexpr std::uint32_t kAliasBit = 1u << 31;

  /// Blocks for symbols whose names live in names (borrowed).
  explicit SymbolBlocks(const NamePool& names) : names_(names) {}
  SymbolBlocks(const SymbolBlocks&) = delete;
  SymbolBlocks& operator=(const SymbolBlocks&) = delete;
  /// The pool of the symbols' names.
  const NamePool& Names() const { return names_; }

  /// A new symbol of that kind (an AliasSymbol for KindAlias), and its number
  /// in number; a shortage of memory throws std::bad_alloc, as do 2^31 - 1
  /// symbols or aliases.
  Symbol* Make(unitdocs::NameId id, std::uint8_t kind, Scope* owner, std::uint32_t& number);
  /// The symbol of a number Make gave.
  Symbol* At(std::uint32_t number) const {
    if (number & kAliasBit) return aliases_.At(number & ~kAliasBit);
    return symbols_.At(number);
  }

 private:
  const NamePool& names_;
  RecordBlocks<Symbol> symbols_;
  RecordBlocks<AliasSymbol> aliases_;
};

}  // namespace unitdocs
