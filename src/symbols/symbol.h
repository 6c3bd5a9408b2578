#pragma once
// A declared name: its kind, its topic, its member scope and, for an object
// type, its parent.

#include <cstdint>
#include <memory>
#include <string_view>

#include "collections/name_pool.h"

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

/// A symbol is a small record (40 bytes) with no virtual functions: the
/// symbol table makes millions of them. One of kind KindAlias is always an AliasSymbol.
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
  std::uint8_t Kind;                      // a SymbolKind
  Scope* Owner;                           // the top scope when it was created; none for NullSymbol
  std::int32_t Topic = 0;                 // 0 for none

 private:
  friend class SymbolTable;
  // The symbol table's list of the symbols of this name: the one declared
  // before it, by its number in the table's blocks, or -1. Kept here, where
  // it costs no room.
  std::int32_t previousOfName_ = -1;

 public:
  std::unique_ptr<Scope> Members;         // created the first time the symbol is pushed
  Symbol* NextInScope = nullptr;          // the next symbol declared in the same scope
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

}  // namespace unitdocs
