#include "symbols/symbol_table.h"

#include <new>

#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

SymbolTable::SymbolTable(NamePool& names, TopicCounter& topics)
    : SymbolError([](const std::string& message) { FatalError(message); }), names_(names), topics_(topics) {
  nullSymbol_ = std::make_unique<Symbol>(names_.Intern("Null identifier"), KindNamespace, nullptr);
  rootScope_ = std::make_unique<Scope>(names_, nullSymbol_.get());
}

SymbolTable::~SymbolTable() = default;

std::unique_ptr<Symbol> SymbolTable::NewSymbol(std::string_view name, std::uint8_t kind) {
  return std::make_unique<Symbol>(names_.Intern(name), kind, TopScope());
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
  NameId id = names_.Intern(name);
  Symbol* symbol = kind == KindAlias ? new (std::nothrow) AliasSymbol(id, scope)
                                     : new (std::nothrow) Symbol(id, kind, scope);
  LastDeclared = symbol;
  // Without a scope on the stack there is nowhere to keep the symbol.
  if (!symbol || !scope) {
    delete symbol;
    LastDeclared = nullptr;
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
    SymbolError("Symbol error " + IntText(DeclareError));
    EndRun(1);
  }
  if (kind != KindAlias || !MembersShareTopic) symbol->Topic = topics_.AllocateTopic();
  return symbol;
}

Symbol* SymbolTable::FindInStack(std::string_view name) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (Symbol* found = ScopeLookup(**it, name)) return found;
  return nullptr;
}

Symbol* SymbolTable::FindSymbol(std::string_view name) const {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return FindInStack(name);
  Symbol* s = FindInStack(name.substr(0, dot));
  name.remove_prefix(dot + 1);
  while (s && (dot = name.find('.')) != std::string_view::npos) {
    s = s->FindMember(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  return s ? s->FindMember(name) : nullptr;
}

}  // namespace unitdocs
