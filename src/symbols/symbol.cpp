#include "symbols/symbol.h"

#include "symbols/scope.h"

#include <new>

namespace unitdocs {

Symbol::Symbol(unitdocs::NameId nameId, std::uint8_t kind, Scope* owner)
    : NameId(nameId), Kind(kind), previousOfName_((1u << 26) - 1), Owner(owner) {}

Symbol::~Symbol() = default;

Symbol* Symbol::Ancestor() const { return Members ? Members->Ancestor : nullptr; }

Symbol* SymbolBlocks::Make(unitdocs::NameId id, std::uint8_t kind, Scope* owner, std::uint32_t& number) {
  const std::size_t made = kind == KindAlias ? aliases_.Count() : symbols_.Count();
  if (made >= kAliasBit - 1) throw std::bad_alloc();
  number = static_cast<std::uint32_t>(made) | (kind == KindAlias ? kAliasBit : 0);
  if (kind == KindAlias) return aliases_.New(id, owner);
  return symbols_.New(id, kind, owner);
}

// FindMember shares the lookup walk of scope.cpp.

}  // namespace unitdocs
