#pragma once
// The symbol table of a run: NullSymbol, RootScope, the scope stack, and the
// declaration and lookup operations the parsers use. Names live in the run's
// name pool; topic numbers come from the run's topic counter.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collections/name_pool.h"
#include "symbols/scope.h"
#include "symbols/symbol.h"
#include "symbols/topic_counter.h"

namespace unitdocs {

constexpr int DeclareNoError = 0;
constexpr int DeclareNoMemory = 1;
constexpr int DeclareDuplicate = 2;

class SymbolTable {
 public:
  /// Creates NullSymbol ("Null identifier", KindNamespace) and RootScope
  /// (owned by NullSymbol, but not its member scope); the stack is empty.
  SymbolTable(NamePool& names, TopicCounter& topics);
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  /// The symbol named "Null identifier" that owns RootScope.
  Symbol* NullSymbol() const { return nullSymbol_; }
  /// The scope PushScope(none) pushes.
  Scope* RootScope() const { return rootScope_; }
  /// The run's name pool, where every symbol's name lives.
  NamePool& Names() const { return names_; }

  /// A symbol in no scope (the driver's "Unit list"), kept by the table; its
  /// Owner is TopScope().
  Symbol* NewSymbol(std::string_view name, std::uint8_t kind);

  /// Pushes the member scope of symbol, created now if it has none yet;
  /// RootScope when symbol is none.
  void PushScope(Symbol* symbol);
  /// Makes ancestor the parent of the object type symbol (none: no parent),
  /// creating its member scope when it has none yet.
  void SetAncestor(Symbol* symbol, Symbol* ancestor);
  /// Removes the top of the stack (the scope itself stays with its owner).
  /// Nothing happens when the stack is empty.
  void PopScope();
  /// The scope on top of the stack; none when the stack is empty.
  Scope* TopScope() const { return stack_.empty() ? nullptr : stack_.back(); }
  /// The number of scopes on the stack, to pop back to later with PopScopesTo.
  std::size_t ScopeDepth() const { return stack_.size(); }
  /// Pops until depth scopes are left.
  void PopScopesTo(std::size_t depth);
  /// Takes the whole stack away, leaving it empty, for RestoreStack.
  std::vector<Scope*> TakeStack() {
    Unsettle();  // what was settled belongs to the stack taken away
    return std::exchange(stack_, {});
  }
  /// Puts back a stack from TakeStack, in place of the current one.
  void RestoreStack(std::vector<Scope*> saved) {
    Unsettle();
    stack_ = std::move(saved);
  }

  /// Creates a symbol (an AliasSymbol for KindAlias) in TopScope() unless
  /// the scope holds that name already. Sets LastDeclared and DeclareError
  /// (DeclareNoMemory also when the stack is empty); returns the new symbol
  /// or none.
  Symbol* Declare(std::string_view name, std::uint8_t kind);
  /// Declare for the parsers, plus a topic number from the run's counter
  /// (none for an alias while MembersShareTopic). A failure calls SymbolError
  /// with "Symbol error 1", or "Symbol error 2: " and the name followed by
  /// " is declared twice", and ends the run.
  /// The parser skips the call while declarations are hidden, and makes the
  /// result its CurrentSymbol.
  Symbol* DeclareSymbol(std::string_view name, std::uint8_t kind);

  /// The first symbol of that name found from the top of the stack down.
  Symbol* FindInStack(std::string_view name) const;
  /// The same for a name given by its index in the pool (none for NoName).
  Symbol* FindInStackId(NameId id) const;
  /// The first symbol of that name whose kind is in kinds (bit k for kind
  /// code k), from the top of the stack down: a symbol of another kind with
  /// the name does not hide it.
  Symbol* FindInStackOfKind(std::string_view name, std::uint32_t kinds) const;
  /// A plain name through FindInStack; a dotted one (Unit.Object.Method)
  /// through FindMember of each part in turn. None when any part is missing.
  Symbol* FindSymbol(std::string_view name) const;
  /// FindSymbol for the name of a declaration read again after it was
  /// declared. The symbol declared after the one this last returned from the
  /// same top scope is tried first, so that declarations read again in their
  /// order cost a comparison each rather than a search of the pool and the
  /// scope's table, whose entries lie far apart in a large scope.
  Symbol* FindDeclaredAgain(std::string_view name);
  /// For the writing of the help file: frees what only speeds up lookups by
  /// name (the record of the symbols of each name, the name pool's hash,
  /// made again if a name is looked up) and every scope's table and sorted
  /// slots, so that scopes find nothing and list nothing by name. Each symbol
  /// keeps its scope, member scope and place in its scope's declaration
  /// chain. REQUIRES: nothing is declared afterwards.
  void ReleaseScopes();

  /// The name of symbol as first declared.
  std::string_view SymbolName(const Symbol& symbol) const { return names_.NameText(symbol.NameId); }

  Symbol* LastDeclared = nullptr;   // the symbol the last Declare created
  int DeclareError = DeclareNoError;
  bool MembersShareTopic = false;   // the help writer's: aliases get no topic of their own
  /// Reports a failed DeclareSymbol and must not return (the parser sets the
  /// scanner's source error report here). By default it prints the message
  /// as a fatal error and ends the run with exit code 1.
  std::function<void(std::string_view message)> SymbolError;

 private:
  // FindDeclaredAgain's guess: the symbol declared after the last one it
  // returned from this scope.
  const Scope* againScope_ = nullptr;
  Symbol* againNext_ = nullptr;

  // A unit that uses a thousand others has a thousand scopes on the stack,
  // and every name not declared near the top would visit each of them. So
  // the longest run of scopes from the bottom of the stack, short of the
  // top, whose lookups never pass on to an ancestor (those of units, the unit
  // list and RootScope) is "settled": each of its scopes is marked with its
  // position, and a name is sought there through the list of symbols of that
  // name declared in such scopes anywhere, taking the one whose scope lies
  // highest. The settling holds until a pop reaches into it or a declaration
  // goes into one of its scopes.
  static constexpr std::size_t kSettleFrom = 8;  // shallower stacks are simply walked

  /// Settles the stack anew when nothing is settled or the unsettled part has
  /// grown past the settled one.
  void SettleStack() const;
  /// Forgets what is settled.
  void Unsettle() const { settledDepth_ = 0; }
  static constexpr std::uint32_t kAnyKind = ~0u;
  /// FindInStackOfKind for a name index; kAnyKind for FindInStackId.
  Symbol* FindInStackOfKinds(NameId id, std::uint32_t kinds) const;
  /// The symbol of that name and one of kinds in the settled scopes.
  Symbol* FindSettled(NameId id, std::uint32_t kinds) const;

  NamePool& names_;
  TopicCounter& topics_;
  /// A symbol of that kind for Declare, made in the blocks, and its number;
  /// none when memory is short.
  Symbol* MakeDeclared(NameId id, std::uint8_t kind, Scope* owner, std::uint32_t& number);

  // A symbol's previousOfName_ holds a number of SymbolBlocks in 26 bits: the
  // alias bit moved down to bit 25 below, all ones for none. A symbol whose
  // number does not fit (past 2^25 - 2 symbols or aliases) ends the settling.
  static constexpr std::uint32_t kChainAlias = 1u << 25;
  static constexpr std::uint32_t kNoChain = (1u << 26) - 1;
  /// number as previousOfName_ holds it; kNoChain for none or one that does not fit.
  static std::uint32_t ChainOf(std::uint32_t number);
  /// The number that ChainOf turned into chain.
  static std::uint32_t NumberOfChain(std::uint32_t chain);

  /// The member scope of symbol, made now if it has none yet.
  Scope* MembersOf(Symbol* symbol);

  // Every symbol and scope of the table.
  SymbolBlocks blocks_;
  Symbol* nullSymbol_;
  Scope* rootScope_;
  std::vector<Scope*> stack_;  // bottom first
  mutable std::size_t settledDepth_ = 0;  // stack_[0 .. settledDepth_) is settled; 0: nothing is
  bool settling_ = true;                  // false once ReleaseScopes freed its record
  mutable std::uint32_t generation_ = 0;  // counts the settlings
  // The symbols of scopes that can be settled, chained by name through
  // previousOfName_: by name index, the number of the last one, or kNone.
  std::vector<std::uint32_t> lastOfName_;
};

}  // namespace unitdocs
