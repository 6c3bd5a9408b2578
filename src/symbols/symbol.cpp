#include "symbols/symbol.h"

#include "symbols/scope.h"

namespace unitdocs {

Symbol::Symbol(unitdocs::NameId nameId, std::uint8_t kind, Scope* owner)
    : NameId(nameId), Kind(kind), Owner(owner) {}

Symbol::~Symbol() = default;

Symbol* Symbol::Ancestor() const { return Members ? Members->Ancestor : nullptr; }

// FindMember shares the lookup walk of scope.cpp.

}  // namespace unitdocs
