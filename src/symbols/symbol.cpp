/*
 * Makes symbols, aliases and scopes and numbers them in order of creation. Symbols and aliases lie
 * in aligned blocks whose header leads from a record's address back to its SymbolBlocks, which
 * turns the stored numbers into pointers.
 */
#include "symbols/symbol.h"

#include <new>
#include <utility>

#include "symbols/scope.h"

namespace unitdocs {

Symbol::Symbol(unitdocs::NameId nameId, std::uint8_t kind, std::uint32_t owner)
    : NameId(nameId), Kind(kind), previousOfName_((1u << 26) - 1), owner_(owner) {}

Symbol* Symbol::Ancestor() const {
  const Scope* members = Members();
  return members ? members->Ancestor : nullptr;
}

template <class Record>
SymbolBlocks::Aligned<Record>::~Aligned() {
  // Frees raw memory only and runs no record's destructor; the alignment must match the one used
  // in New.
  for (char* block : blocks_) ::operator delete(block, std::align_val_t{kBlockBytes});
}

template <class Record>
template <class... Args>
Record* SymbolBlocks::Aligned<Record>::New(Args&&... args) {
  // True for the first record and whenever the last block is full, so blocks_.back() below has
  // room.
  if (count_ % kPerBlock == 0) {
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() * 2 + 8);  // the block is not lost if this cannot grow
    char* block = static_cast<char*>(::operator new(kBlockBytes, std::align_val_t{kBlockBytes}));
    ::new (static_cast<void*>(block)) BlockHeader{&owner_};
    blocks_.push_back(block);
  }
  char* at = blocks_.back() + kFirst + (count_ % kPerBlock) * sizeof(Record);
  Record* record = ::new (static_cast<void*>(at)) Record(std::forward<Args>(args)...);
  ++count_;
  return record;
}

SymbolBlocks::SymbolBlocks(const NamePool& names) : names_(names), symbols_(*this), aliases_(*this) {}

SymbolBlocks::~SymbolBlocks() {
  // Runs before the members go, since a scope's destructor still reads its symbols and returns
  // memory to arena_.
  for (Scope* scope : scopes_) scope->~Scope();
}

Symbol* SymbolBlocks::Make(unitdocs::NameId id, std::uint8_t kind, const Scope* owner, std::uint32_t& number) {
  const std::size_t made = kind == KindAlias ? aliases_.Count() : symbols_.Count();
  // Keeps the top bit free for aliases, and keeps the last alias number from equalling kNone.
  if (made >= kAliasBit - 1) throw std::bad_alloc();
  number = static_cast<std::uint32_t>(made) | (kind == KindAlias ? kAliasBit : 0);
  const std::uint32_t ownerNumber = owner ? owner->number_ : kNone;
  if (kind == KindAlias) return aliases_.New(id, ownerNumber);
  return symbols_.New(id, kind, ownerNumber);
}

Scope* SymbolBlocks::NewScope(Symbol* ownerSymbol) {
  if (scopes_.size() >= kNone - 1) throw std::bad_alloc();
  if (scopes_.size() == scopes_.capacity()) scopes_.reserve(scopes_.size() * 2 + 16);  // the scope is not lost if this cannot grow
  Scope* scope = scopeRecords_.New(*this, ownerSymbol);
  // The size before push_back is the scope's own index, as ScopeAt expects.
  scope->number_ = static_cast<std::uint32_t>(scopes_.size());
  scopes_.push_back(scope);
  return scope;
}

// FindMember shares the lookup walk of scope.cpp.

}  // namespace unitdocs
