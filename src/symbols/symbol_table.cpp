#include "symbols/symbol_table.h"

#include <algorithm>
#include <new>

#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

SymbolTable::SymbolTable(NamePool& names, TopicCounter& topics)
    : SymbolError([](std::string_view message) { FatalError(message); }), names_(names), topics_(topics), blocks_(names) {
  std::uint32_t number;
  nullSymbol_ = blocks_.Make(names_.Intern("Null identifier"), KindNamespace, nullptr, number);
  rootScope_ = blocks_.NewScope(nullSymbol_);
}

SymbolTable::~SymbolTable() = default;

namespace {

bool HasKind(const Symbol& symbol, std::uint32_t kinds) {
  return symbol.Kind < 32 && ((kinds >> symbol.Kind) & 1) != 0;
}

// A scope whose lookups never pass on to another: the stack can be settled there.
bool CanSettle(const Scope* scope) {
  const Symbol* owner = scope->OwnerSymbol;
  return !owner || owner->Kind == KindUnit || owner->Kind == KindNamespace;
}

}  // namespace

Symbol* SymbolTable::MakeDeclared(NameId id, std::uint8_t kind, Scope* owner, std::uint32_t& number) {
  try {
    return blocks_.Make(id, kind, owner, number);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::uint32_t SymbolTable::ChainOf(std::uint32_t number) {
  if (number == SymbolBlocks::kNone) return kNoChain;
  const std::uint32_t index = number & ~SymbolBlocks::kAliasBit;
  if (index >= kChainAlias - 1) return kNoChain;
  return index | ((number & SymbolBlocks::kAliasBit) != 0 ? kChainAlias : 0);
}

std::uint32_t SymbolTable::NumberOfChain(std::uint32_t chain) {
  if (chain == kNoChain) return SymbolBlocks::kNone;
  return (chain & (kChainAlias - 1)) | ((chain & kChainAlias) != 0 ? SymbolBlocks::kAliasBit : 0);
}

Symbol* SymbolTable::NewSymbol(std::string_view name, std::uint8_t kind) {
  std::uint32_t number;
  return blocks_.Make(names_.Intern(name), kind, TopScope(), number);
}

Scope* SymbolTable::MembersOf(Symbol* symbol) {
  if (Scope* members = symbol->Members()) return members;
  Scope* members = blocks_.NewScope(symbol);
  symbol->members_ = members->number_;
  return members;
}

void SymbolTable::PushScope(Symbol* symbol) {
  stack_.push_back(symbol ? MembersOf(symbol) : rootScope_);
}

void SymbolTable::SetAncestor(Symbol* symbol, Symbol* ancestor) {
  if (!ancestor && !symbol->Members()) return;
  MembersOf(symbol)->Ancestor = ancestor;
}

void SymbolTable::PopScope() {
  if (!stack_.empty()) stack_.pop_back();
  if (stack_.size() < settledDepth_) Unsettle();
}

void SymbolTable::PopScopesTo(std::size_t depth) {
  if (depth < stack_.size()) stack_.resize(depth);
  if (stack_.size() < settledDepth_) Unsettle();
}

Symbol* SymbolTable::Declare(std::string_view name, std::uint8_t kind) {
  Scope* scope = TopScope();
  // One search of the pool serves the test for a duplicate and the new symbol.
  // A name the pool did not hold yet has no symbol anywhere: the scope's
  // table need not be read for it. Such a name takes the next index, whose
  // entry in a large scope's table is fetched while the pool is searched.
  const NameId known = names_.Count();
  if (scope) scope->PrefetchId(known);
  const NameId id = scope ? names_.Intern(name) : NoName;
  if (scope && id < known && scope->FindId(id)) {
    DeclareError = DeclareDuplicate;
    return nullptr;
  }
  // Without a scope on the stack there is nowhere to keep a symbol.
  std::uint32_t number = SymbolBlocks::kNone;
  Symbol* symbol = scope ? MakeDeclared(id, kind, scope, number) : nullptr;
  LastDeclared = symbol;
  if (!symbol) {
    DeclareError = DeclareNoMemory;
    return nullptr;
  }
  DeclareError = DeclareNoError;
  if (settledDepth_ > 0 && scope->settledGeneration_ == generation_) Unsettle();
  scope->InsertDeclared(symbol, number);
  if (settling_ && CanSettle(scope)) {
    if (ChainOf(number) == kNoChain) {
      // Beyond the numbers a chain holds, lookups walk every scope instead.
      Unsettle();
      settling_ = false;
      std::vector<std::uint32_t>().swap(lastOfName_);
    } else {
      const std::size_t slot = static_cast<std::size_t>(symbol->NameId);
      // Nearly every new name lies past the end: entries for the next few
      // thousand names are made at once, but not for all the room the vector
      // reserves, which the system gives no memory until it is written.
      if (slot >= lastOfName_.size()) {
        constexpr std::size_t kAhead = 4096;
        const std::size_t ahead = std::min(lastOfName_.capacity(), lastOfName_.size() + kAhead);
        lastOfName_.resize(std::max({slot + 1, static_cast<std::size_t>(names_.Count()), ahead}), SymbolBlocks::kNone);
      }
      symbol->previousOfName_ = ChainOf(lastOfName_[slot]);
      lastOfName_[slot] = number;
    }
  }
  return symbol;
}

Symbol* SymbolTable::DeclareSymbol(std::string_view name, std::uint8_t kind) {
  Symbol* symbol = Declare(name, kind);
  if (!symbol) {
    if (DeclareError == DeclareNoMemory) EndOutOfMemory();
    std::string message = "Symbol error " + IntText(DeclareError);
    // The name tells the user which declaration, file or include to look at.
    if (DeclareError == DeclareDuplicate) message += ": " + std::string(name) + " is declared twice";
    SymbolError(message);
    EndRun(1);
  }
  if (kind != KindAlias || !MembersShareTopic) symbol->Topic = topics_.AllocateTopic();
  return symbol;
}

Symbol* SymbolTable::FindInStack(std::string_view name) const { return FindInStackId(names_.Lookup(name)); }

void SymbolTable::SettleStack() const {
  const std::size_t size = stack_.size();
  if (size < kSettleFrom || !settling_) {
    Unsettle();
    return;
  }
  if (settledDepth_ > 0 && size - settledDepth_ <= std::max(kSettleFrom, settledDepth_ / 2)) return;
  // A settled part that still holds is only extended.
  std::size_t depth = settledDepth_;
  while (depth + 1 < size && CanSettle(stack_[depth])) ++depth;
  if (depth == settledDepth_) return;  // nothing more can be settled
  if (depth < kSettleFrom) {
    Unsettle();
    return;
  }
  settledDepth_ = depth;
  ++generation_;
  // A scope on the stack twice counts where it lies highest.
  for (std::size_t i = 0; i < depth; ++i) {
    stack_[i]->settledGeneration_ = generation_;
    stack_[i]->settledPosition_ = static_cast<std::int32_t>(i);
  }
}

void SymbolTable::ReleaseScopes() {
  // Every scope's table goes with its slots, and with them what only
  // speeds up lookups by name: the settled part of the stack, the record of
  // the symbols of each name and the name pool's hash.
  Unsettle();
  settling_ = false;
  std::vector<std::uint32_t>().swap(lastOfName_);
  names_.ReleaseHash();
  for (std::uint32_t i = 0, n = blocks_.ScopeCount(); i < n; ++i) blocks_.ScopeAt(i)->ReleaseSlots();
  blocks_.Arena().ReleaseIfUnused();
}

Symbol* SymbolTable::FindSettled(NameId id, std::uint32_t kinds) const {
  const std::size_t slot = static_cast<std::size_t>(id);
  // The symbols of that name, unless there are more of them than scopes to
  // search, when searching the scopes costs less.
  Symbol* found = nullptr;
  std::size_t budget = settledDepth_;
  std::uint32_t entry = slot < lastOfName_.size() ? lastOfName_[slot] : SymbolBlocks::kNone;
  std::int32_t highest = -1;
  for (; entry != SymbolBlocks::kNone && budget > 0; --budget) {
    Symbol* declared = blocks_.At(entry);
    entry = NumberOfChain(declared->previousOfName_);
    const Scope* owner = declared->Owner();
    if (owner->settledGeneration_ == generation_ && owner->settledPosition_ > highest && HasKind(*declared, kinds)) {
      highest = owner->settledPosition_;
      found = declared;
    }
  }
  if (entry != SymbolBlocks::kNone) {
    found = nullptr;
    for (std::size_t i = settledDepth_; i > 0 && !found; --i) {
      Symbol* s = stack_[i - 1]->FindId(id);
      if (s && HasKind(*s, kinds)) found = s;
    }
  }
  return found;
}

Symbol* SymbolTable::FindInStackOfKinds(NameId id, std::uint32_t kinds) const {
  if (id == NoName) return nullptr;  // no symbol has a name never interned
  SettleStack();
  for (std::size_t i = stack_.size(); i > settledDepth_; --i) {
    Symbol* found = ScopeLookupId(*stack_[i - 1], id);
    if (found && HasKind(*found, kinds)) return found;
  }
  return settledDepth_ > 0 ? FindSettled(id, kinds) : nullptr;
}

Symbol* SymbolTable::FindInStackId(NameId id) const { return FindInStackOfKinds(id, kAnyKind); }

Symbol* SymbolTable::FindInStackOfKind(std::string_view name, std::uint32_t kinds) const {
  return FindInStackOfKinds(names_.Lookup(name), kinds);
}

Symbol* SymbolTable::FindSymbol(std::string_view name) const {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return FindInStack(name);
  Symbol* s = FindInStack(name.substr(0, dot));
  name.remove_prefix(dot + 1);
  while (s && (dot = name.find('.')) != std::string_view::npos) {
    s = s->FindMemberId(names_.Lookup(name.substr(0, dot)));
    name.remove_prefix(dot + 1);
  }
  return s ? s->FindMemberId(names_.Lookup(name)) : nullptr;
}

Symbol* SymbolTable::FindDeclaredAgain(std::string_view name) {
  Scope* scope = TopScope();
  Symbol* found = nullptr;
  // The guess lies in the top scope, which FindSymbol searches first and
  // where a name is declared once: when the keys agree, that is its answer.
  if (scope && scope == againScope_ && againNext_ && name.find('.') == std::string_view::npos &&
      NameMatchesKey(name, names_.NameKeyText(againNext_->NameId))) {
    found = againNext_;
  } else {
    found = FindSymbol(name);
  }
  if (found && found->Owner() == scope) {
    againScope_ = scope;
    againNext_ = scope->NextDeclared(*found);
  }
  return found;
}

}  // namespace unitdocs
