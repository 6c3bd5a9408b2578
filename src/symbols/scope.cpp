#include "symbols/scope.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "collections/name_key_sort.h"
#include "util/run_end.h"

namespace unitdocs {

namespace {

// The name a lookup seeks. Text given by the caller is turned into its pool
// index at the first scope the walk reaches, which knows the pool.
struct SoughtName {
  std::string_view text;
  NameId id;
  bool resolved;
};

// Searches scope (when given), then follows the symbols whose member scopes a
// lookup passes on to: an alias to its target, an object's scope to its
// ancestor. Each symbol determines the next one, so meeting a symbol again
// means a cycle, which Brent's method detects without any bookkeeping per
// symbol; the name is in none of the scopes of a cycle.
Symbol* LookupWalk(const Scope* scope, const Symbol* next, SoughtName name) {
  const Symbol* tortoise = nullptr;
  std::uint32_t power = 1;
  std::uint32_t steps = 0;
  for (;;) {
    if (scope) {
      if (!name.resolved) {
        name.id = scope->Names().Lookup(name.text);
        name.resolved = true;
      }
      if (name.id == NoName) return nullptr;  // no symbol has a name never interned
      if (Symbol* found = scope->FindId(name.id)) return found;
      const Symbol* owner = scope->OwnerSymbol;
      if (!owner || owner->Kind != KindObject || !scope->Ancestor) return nullptr;
      next = scope->Ancestor;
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
      scope = next->Members();
      if (!scope) return nullptr;
    }
  }
}

}  // namespace

Scope::Scope(const SymbolBlocks& blocks, Symbol* ownerSymbol)
    : SortedLongCollection(0, 8), OwnerSymbol(ownerSymbol), blocks_(blocks) {}

Scope::~Scope() {
  DisposeAll();
  SetCapacity(0);
  ReleaseTable();
}

void* Scope::ResizeSlots(void* block, std::size_t oldSize, std::size_t newSize) {
  return blocks_.Arena().Resize(block, oldSize, newSize);
}

void Scope::FreeSlots(void* block, std::size_t size) { blocks_.Arena().Free(block, size); }

void Scope::RebuildById(int bits) {
  // The old table goes first, so that one of the same size takes its place.
  ReleaseTable();
  const std::size_t bytes = sizeof(std::uint32_t) << bits;
  void* fresh = blocks_.Arena().Allocate(bytes);
  if (fresh == nullptr) throw std::bad_alloc();  // lookups search the sorted slots meanwhile
  std::memset(fresh, 0, bytes);
  byId_ = static_cast<std::uint32_t*>(fresh);
  slotBits_ = bits;
  idCount_ = 0;
  Symbol* const* items = SortedLongCollection::begin();
  for (std::int32_t i = 0, n = Count(); i < n; ++i) StoreById(items[i]->NameId, i);
}

void Scope::ReleaseTable() {
  blocks_.Arena().Free(byId_, sizeof(std::uint32_t) << slotBits_);
  byId_ = nullptr;
  slotBits_ = 0;
  idCount_ = 0;
}

void Scope::ReleaseSlots() {
  ReleaseTable();
  Clear();  // the symbols stay: they live in the blocks, and their destructors do nothing
  SetCapacity(0);
  sortedCount_ = 0;
}

Symbol* Scope::FindSorted(NameId id) const {
  std::int32_t index;
  if (id >= Names().Count()) return nullptr;
  return FindKey(Names().NameKeyText(id), index) ? SortedLongCollection::begin()[index] : nullptr;
}

void Scope::StoreById(NameId id, std::int32_t position) {
  const std::size_t mask = (std::size_t{1} << slotBits_) - 1;
  const std::uint32_t hash = HashOf(id);
  std::size_t i = SlotOf(hash);
  while (byId_[i] != 0) i = (i + 1) & mask;
  byId_[i] = TagOf(hash) | static_cast<std::uint32_t>(position + 1);
  ++idCount_;
}

void Scope::Insert(Symbol*) { RunError(211); }

void Scope::InsertDeclared(Symbol* symbol, std::uint32_t number) {
  const std::int32_t count = Count();
  const bool inOrder =
      sortedCount_ == count &&
      (count == 0 || CompareKeys(ItemKey(SortedLongCollection::begin()[count - 1]), ItemKey(symbol)) < 0);
  // Many scopes hold one or two symbols: the first step is that small.
  if (Capacity() == 0) SetCapacity(2);
  InsertAt(count, symbol);
  if (inOrder) sortedCount_ = count + 1;
  if (byId_ && static_cast<std::size_t>(idCount_) + 1 <= (std::size_t{1} << slotBits_) / 4 * 3) {
    StoreById(symbol->NameId, count);
  } else if (count + 1 > kWithoutTable) {
    // At most three quarters full, so that probes stay short and always end
    // at a free entry.
    int bits = slotBits_ == 0 ? 4 : slotBits_ + 1;
    while ((std::size_t{1} << bits) / 4 * 3 < static_cast<std::size_t>(count) + 1) ++bits;
    RebuildById(bits);
  }
  symbol->nextInScope_ = SymbolBlocks::kNone;
  if (LastSymbol)
    LastSymbol->nextInScope_ = number;
  else
    FirstSymbol = symbol;
  LastSymbol = symbol;
}

void Scope::SortInserted() {
  // Names in one scope differ, so the order is the same whatever the sort.
  auto before = [this](Symbol* a, Symbol* b) { return CompareKeys(ItemKey(a), ItemKey(b)) < 0; };
  Symbol** items = SortedLongCollection::begin();
  Symbol** from = items + sortedCount_;
  const std::size_t fresh = static_cast<std::size_t>(Count() - sortedCount_);
  try {
    SortByNameKey(from, fresh, [this](Symbol* symbol) { return ItemKey(symbol); });
  } catch (const std::bad_alloc&) {
    std::sort(from, items + Count(), before);  // in place, for want of room to deal
  }
  std::inplace_merge(items, from, items + Count(), before);
  sortedCount_ = Count();
  // The symbols moved: the table points to their new slots.
  if (byId_) RebuildById(slotBits_);
}

Symbol* ScopeLookup(const Scope& scope, std::string_view name) {
  return LookupWalk(&scope, nullptr, {name, NoName, false});
}

Symbol* ScopeLookupId(const Scope& scope, NameId id) { return LookupWalk(&scope, nullptr, {{}, id, true}); }

Symbol* Symbol::FindMember(std::string_view name) const { return LookupWalk(nullptr, this, {name, NoName, false}); }

Symbol* Symbol::FindMemberId(unitdocs::NameId id) const { return LookupWalk(nullptr, this, {{}, id, true}); }

}  // namespace unitdocs
