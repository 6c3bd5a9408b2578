#include "symbols/symbol_table.h"

#include <new>

#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

SymbolTable::SymbolTable(NamePool& names, TopicCounter& topics)
    : SymbolError([](std::string_view message) { FatalError(message); }), names_(names), topics_(topics) {
  nullSymbol_ = std::make_unique<Symbol>(names_.Intern("Null identifier"), KindNamespace, nullptr);
  rootScope_ = std::make_unique<Scope>(names_, nullSymbol_.get());
}

SymbolTable::~SymbolTable() = default;

namespace {

// Every symbol of kind KindAlias is an AliasSymbol: lookups rely on it.
Symbol* MakeSymbol(NameId id, std::uint8_t kind, Scope* owner) {
  if (kind == KindAlias) return new (std::nothrow) AliasSymbol(id, owner);
  return new (std::nothrow) Symbol(id, kind, owner);
}

}  // namespace

std::unique_ptr<Symbol> SymbolTable::NewSymbol(std::string_view name, std::uint8_t kind) {
  std::unique_ptr<Symbol> symbol(MakeSymbol(names_.Intern(name), kind, TopScope()));
  if (!symbol) throw std::bad_alloc();
  return symbol;
}

void SymbolTable::PushScope(Symbol* symbol) {
  if (!symbol) {
    stack_.push_back(rootScope_.get());
    return;
  }
  if (!symbol->Members) symbol->Members = std::make_unique<Scope>(names_, symbol);
  stack_.push_back(symbol->Members.get());
}

void SymbolTable::PopScope() {
  if (!stack_.empty()) stack_.pop_back();
}

void SymbolTable::PopScopesTo(std::size_t depth) {
  if (depth < stack_.size()) stack_.resize(depth);
}

Symbol* SymbolTable::Declare(std::string_view name, std::uint8_t kind) {
  Scope* scope = TopScope();
  if (scope && scope->Find(name)) {
    DeclareError = DeclareDuplicate;
    return nullptr;
  }
  // Without a scope on the stack there is nowhere to keep a symbol.
  Symbol* symbol = scope ? MakeSymbol(names_.Intern(name), kind, scope) : nullptr;
  LastDeclared = symbol;
  if (!symbol) {
    DeclareError = DeclareNoMemory;
    return nullptr;
  }
  DeclareError = DeclareNoError;
  scope->Insert(symbol);
  return symbol;
}

Symbol* SymbolTable::DeclareSymbol(std::string_view name, std::uint8_t kind) {
  Symbol* symbol = Declare(name, kind);
  if (!symbol) {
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

Symbol* SymbolTable::FindInStackId(NameId id) const {
  if (id == NoName) return nullptr;  // no symbol has a name never interned
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (Symbol* found = ScopeLookupId(**it, id)) return found;
  return nullptr;
}

Symbol* SymbolTable::FindInStackOfKind(std::string_view name, std::uint32_t kinds) const {
  NameId id = names_.Lookup(name);
  if (id == NoName) return nullptr;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    Symbol* found = ScopeLookupId(**it, id);
    if (found && found->Kind < 32 && ((kinds >> found->Kind) & 1) != 0) return found;
  }
  return nullptr;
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

}  // namespace unitdocs
