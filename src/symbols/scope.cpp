#include "symbols/scope.h"

namespace unitdocs {

namespace {

// Searches scope (when given), then follows the symbols whose member scopes a
// lookup passes on to: an alias to its target, an object's scope to its
// ancestor. Each symbol determines the next one, so meeting a symbol again
// means a cycle, which Brent's method detects without any bookkeeping per
// symbol; the name is in none of the scopes of a cycle.
Symbol* LookupWalk(const Scope* scope, const Symbol* next, std::string_view name) {
  const Symbol* tortoise = nullptr;
  std::uint32_t power = 1;
  std::uint32_t steps = 0;
  for (;;) {
    if (scope) {
      if (Symbol* found = scope->Find(name)) return found;
      const Symbol* owner = scope->OwnerSymbol;
      if (!owner || owner->Kind != KindObject || !owner->Ancestor) return nullptr;
      next = owner->Ancestor;
      scope = nullptr;
    }
    if (!next || next == tortoise) return nullptr;
    if (++steps == power) {
      tortoise = next;
      power *= 2;
      steps = 0;
    }
    if (next->Kind == KindAlias) {
      next = static_cast<const AliasSymbol*>(next)->Target;
    } else {
      scope = next->Members.get();
      if (!scope) return nullptr;
    }
  }
}

}  // namespace

Scope::Scope(const NamePool& names, Symbol* ownerSymbol)
    : SortedLongCollection(8, 8), OwnerSymbol(ownerSymbol), names_(names) {}

void Scope::Insert(Symbol* symbol) {
  std::int32_t i;
  if (FindKey(ItemKey(symbol), i)) return;
  InsertAt(i, symbol);
  symbol->NextInScope = nullptr;
  if (LastSymbol)
    LastSymbol->NextInScope = symbol;
  else
    FirstSymbol = symbol;
  LastSymbol = symbol;
}

Symbol* Scope::Find(std::string_view name) const {
  std::int32_t i;
  return FindKey(name, i) ? ItemAt(i) : nullptr;
}

Symbol* ScopeLookup(const Scope& scope, std::string_view name) { return LookupWalk(&scope, nullptr, name); }

Symbol* Symbol::FindMember(std::string_view name) const { return LookupWalk(nullptr, this, name); }

}  // namespace unitdocs
