/*
 * Exercises SymbolTable through its public calls, each test starting from a fresh table whose
 * stack holds the unit list with the unit Shapes above it. The tests declare names, push and pop
 * scopes, then read back topics, owners, declaration chains and sorted order. Where lookups take a
 * shortcut, for a deep stack or for declarations read again, the expected answer comes from a
 * plainer path: a walk over the test's own copy of the stack, or FindSymbol. Failed declarations
 * end in a thrown RunEnd, which the tests catch to read the exit code.
 */
#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {
namespace {

// A run's table as the driver sets it up: the contents topic takes number 2,
// the unit list is pushed, and one unit Shapes is declared and pushed.
class SymbolTableTest : public ::testing::Test {
 protected:
  // The order fixes the numbers the tests expect: the contents topic is allocated before Shapes is
  // declared, so Shapes gets 3 and the first symbol a test declares gets 4.
  SymbolTableTest() : table(names, topics) {
    contentsTopic = topics.AllocateTopic();
    // Made while the stack is empty, so it has no owner scope; it takes no topic number, as it
    // does not go through DeclareSymbol.
    unitList = table.NewSymbol("Unit list", KindNamespace);
    table.PushScope(unitList);
    shapes = table.DeclareSymbol("Shapes", KindUnit);
    table.PushScope(shapes);
  }

  // Declares an object type's name and its members inside its scope.
  Symbol* DeclareObject(const char* name, std::uint8_t kind, Symbol* ancestor,
                        std::vector<const char*> members) {
    // With an ancestor, SetAncestor creates the member scope itself; with none it leaves the
    // symbol alone and PushScope creates the scope. So an object with an empty member list has a
    // scope too. The final pop brings back the caller's top scope.
    Symbol* object = table.DeclareSymbol(name, kind);
    table.SetAncestor(object, ancestor);
    table.PushScope(object);
    for (const char* member : members) table.DeclareSymbol(member, KindRoutine);
    table.PopScope();
    return object;
  }

  // Follows the links from symbol to symbol rather than the scope's slots, so it still works after
  // ReleaseScopes.
  std::vector<std::string> Chain(const Scope& scope) const {
    std::vector<std::string> names;
    for (Symbol* s = scope.FirstSymbol; s; s = scope.NextDeclared(*s)) names.emplace_back(table.SymbolName(*s));
    return names;
  }
  // Iterates the scope in name order, which needs the slots that ReleaseScopes frees.
  std::vector<std::string> Sorted(const Scope& scope) const {
    std::vector<std::string> names;
    for (Symbol* s : scope) names.emplace_back(table.SymbolName(*s));
    return names;
  }

  // The table keeps references to the pool and the counter and interns a name in its constructor,
  // so both must stay declared before it: members are built in this order and destroyed in the
  // reverse one.
  NamePool names{0, 128};
  TopicCounter topics;
  SymbolTable table;
  std::int32_t contentsTopic;
  Symbol* unitList = nullptr;
  Symbol* shapes;
};

TEST_F(SymbolTableTest, CreatesNullSymbolAndRootScope) {
  EXPECT_EQ(table.SymbolName(*table.NullSymbol()), "Null identifier");
  EXPECT_EQ(table.NullSymbol()->Kind, KindNamespace);
  EXPECT_EQ(table.NullSymbol()->Owner(), nullptr);
  EXPECT_EQ(table.RootScope()->OwnerSymbol, table.NullSymbol());
  EXPECT_EQ(table.NullSymbol()->Members(), nullptr);  // RootScope is a scope of its own
  table.PushScope(nullptr);
  EXPECT_EQ(table.TopScope(), table.RootScope());
  // This push creates NullSymbol's member scope, which it lacked until now, so the new top differs
  // from RootScope.
  table.PushScope(table.NullSymbol());
  EXPECT_NE(table.TopScope(), table.RootScope());
}

TEST_F(SymbolTableTest, TopicsFollowTheContentsTopicInDeclarationOrder) {
  EXPECT_EQ(contentsTopic, 2);
  EXPECT_EQ(shapes->Topic, 3);
  Symbol* first = table.DeclareSymbol("X", KindVar);
  Symbol* alias = table.DeclareSymbol("Y", KindAlias);
  EXPECT_EQ(first->Topic, 4);
  EXPECT_EQ(alias->Topic, 5);
  // From here an alias keeps Topic 0 and the counter does not move for it: after X with 4 and Y
  // with 5, Z takes nothing and W gets 6.
  table.MembersShareTopic = true;
  Symbol* shared = table.DeclareSymbol("Z", KindAlias);
  EXPECT_EQ(shared->Topic, 0);
  EXPECT_EQ(table.DeclareSymbol("W", KindConst)->Topic, 6);
  EXPECT_EQ(shared->Kind, KindAlias);
  EXPECT_EQ(table.LastDeclared, table.FindSymbol("W"));
}

TEST_F(SymbolTableTest, DeclaredSymbolsBelongToTheTopScope) {
  Symbol* x = table.DeclareSymbol("X", KindVar);
  EXPECT_EQ(x->Owner(), table.TopScope());
  // Shapes was declared while the unit list's scope was on top, so that scope owns it, while the
  // member scope of Shapes owns X.
  EXPECT_EQ(shapes->Owner(), unitList->Members());
  EXPECT_EQ(table.TopScope()->OwnerSymbol, shapes);
}

// The second declaration has another kind, KindVar after KindType, and still fails: a duplicate is
// judged by name alone, without regard to case.
TEST_F(SymbolTableTest, SecondDeclarationInOneScopeIsSymbolError2) {
  table.DeclareSymbol("TFoo", KindType);
  for (const char* again : {"TFoo", "TFOO", "tfoo"}) {
    std::string reported;
    // A SymbolError handler must not return, so this one notes the message and ends the run
    // itself; EndRun surfaces as the RunEnd caught below.
    table.SymbolError = [&](std::string_view message) {
      reported = message;
      EndRun(1);
    };
    try {
      table.DeclareSymbol(again, KindVar);
      ADD_FAILURE() << again;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 1);
    }
    // The message repeats the spelling passed to the failed call, such as TFOO, not the first
    // spelling TFoo that the pool keeps.
    EXPECT_EQ(reported, "Symbol error 2: " + std::string(again) + " is declared twice") << again;
    EXPECT_EQ(table.DeclareError, DeclareDuplicate);
  }
}

TEST_F(SymbolTableTest, SymbolErrorByDefaultIsAFatalError) {
  table.DeclareSymbol("A", KindConst);
  // The default handler prints its message, so standard output is captured around the failing call
  // and read back once RunEnd has been caught.
  testing::internal::CaptureStdout();
  try {
    table.DeclareSymbol("a", KindConst);
    ADD_FAILURE();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
    EXPECT_FALSE(end.IsRuntimeError());
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Symbol error 2"), std::string::npos);
}

TEST_F(SymbolTableTest, SameNameInTwoScopesAndTheInnerOneWins) {
  Symbol* outer = table.DeclareSymbol("Draw", KindRoutine);
  // Leaves Shapes, so that Other is declared beside it in the unit list. The unit list stays on
  // the stack, which is why Shapes.Draw is still found below although Shapes itself is not pushed.
  table.PopScope();
  Symbol* other = table.DeclareSymbol("Other", KindUnit);
  table.PushScope(other);
  Symbol* obj = table.DeclareSymbol("TShape", KindObject);
  table.PushScope(obj);
  Symbol* inner = table.DeclareSymbol("DRAW", KindRoutine);
  EXPECT_NE(inner, outer);
  EXPECT_EQ(table.SymbolName(*inner), "Draw");  // the first spelling of the run
  EXPECT_EQ(table.FindSymbol("draw"), inner);
  EXPECT_EQ(table.FindSymbol("Shapes.Draw"), outer);
  table.PopScope();
  EXPECT_EQ(table.FindSymbol("Draw"), nullptr);  // Shapes is no longer pushed
}

TEST_F(SymbolTableTest, LookupsIgnoreCase) {
  Symbol* tfoo = table.DeclareSymbol("TFoo", KindType);
  EXPECT_EQ(table.FindSymbol("tfoo"), tfoo);
  EXPECT_EQ(table.FindSymbol("TFOO"), tfoo);
  EXPECT_EQ(table.FindSymbol("SHAPES.tFoo"), tfoo);
  EXPECT_EQ(ScopeLookup(*table.TopScope(), "TFOO"), tfoo);
}

TEST_F(SymbolTableTest, OnlyObjectKindPassesLookupsToTheAncestor) {
  // Both types are KindType. TChild's scope records TParent as its ancestor, yet a name missing
  // there is not sought further, so TChild.Draw finds nothing.
  Symbol* parent = DeclareObject("TParent", KindType, nullptr, {"Init", "Draw"});
  Symbol* child = DeclareObject("TChild", KindType, parent, {"Init"});
  Symbol* draw = parent->FindMember("Draw");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(table.FindSymbol("TParent.Draw"), draw);
  EXPECT_EQ(table.FindSymbol("TChild.Draw"), nullptr);
  EXPECT_EQ(table.FindSymbol("TChild.Init"), child->FindMember("init"));
  EXPECT_NE(table.FindSymbol("TChild.Init"), table.FindSymbol("TParent.Init"));

  // An object type whose name was not declared before has KindObject.
  Symbol* hiddenChild = DeclareObject("THidden", KindObject, parent, {});
  EXPECT_EQ(hiddenChild->FindMember("Draw"), draw);
  EXPECT_EQ(table.FindSymbol("Shapes.THidden.Draw"), draw);
}

TEST_F(SymbolTableTest, QualifiedNamesWithAMissingPartFindNothing) {
  DeclareObject("TParent", KindType, nullptr, {"Draw"});
  table.DeclareSymbol("Count", KindVar);  // no member scope
  // A lookup stops at the first part that is not found: in Shapes.Nope.Draw, Shapes is found, Nope
  // is not, and Draw is no longer sought. TParent.Draw.X and Count.X fail because Draw and Count
  // have no member scope.
  for (const char* name : {"Nope.Draw", "TParent.Nope", "TParent.Draw.X", "Count.X", "Nope.TParent.Draw",
                           "Shapes.Nope.Draw", "TParent.", ".Draw"}) {
    EXPECT_EQ(table.FindSymbol(name), nullptr) << name;
  }
  EXPECT_NE(table.FindSymbol("Shapes.TParent.Draw"), nullptr);
}

TEST_F(SymbolTableTest, AnAliasForwardsToItsTarget) {
  Symbol* rec = table.DeclareSymbol("R", KindVar);
  table.PushScope(rec);
  Symbol* field = table.DeclareSymbol("F", KindVar);
  table.PopScope();
  // The cast relies on Declare making an AliasSymbol for KindAlias; for another kind it would not
  // be valid.
  auto* alias = static_cast<AliasSymbol*>(table.DeclareSymbol("S", KindAlias));
  EXPECT_EQ(alias->Kind, KindAlias);
  EXPECT_EQ(alias->FindMember("F"), nullptr);  // no target yet
  alias->Target = rec;
  EXPECT_EQ(table.FindSymbol("S.F"), field);
}

TEST_F(SymbolTableTest, DeclarationChainKeepsSourceOrder) {
  for (const char* name : {"Zeta", "A_B", "alpha", "Mid", "AB", "a"}) table.DeclareSymbol(name, KindConst);
  const Scope& scope = *table.TopScope();
  EXPECT_EQ(Chain(scope), (std::vector<std::string>{"Zeta", "A_B", "alpha", "Mid", "AB", "a"}));
  // Without regard to case; the underscore after the letters.
  EXPECT_EQ(Sorted(scope), (std::vector<std::string>{"a", "AB", "alpha", "A_B", "Mid", "Zeta"}));
  // The two orders differ here: "a" was declared last, so it is LastSymbol, but it sorts first.
  // IndexOf counts sorted places from 0: a, AB, alpha and A_B take 0 to 3, and Mid is 4.
  EXPECT_EQ(scope.LastSymbol, table.FindSymbol("A"));
  EXPECT_EQ(scope.IndexOf(table.FindSymbol("mid")), 4);
}

TEST_F(SymbolTableTest, PushingASymbolAgainReusesItsScope) {
  Symbol* obj = DeclareObject("TObj", KindType, nullptr, {"Run"});
  Scope* members = obj->Members();
  // The depth is 2 here, the unit list and Shapes. Pushing TObj twice makes it 4, and PopScopesTo
  // drops both entries at once.
  std::size_t depth = table.ScopeDepth();
  table.PushScope(obj);
  EXPECT_EQ(table.TopScope(), members);
  EXPECT_EQ(table.FindSymbol("Run"), obj->FindMember("Run"));
  table.PushScope(obj);
  table.PopScopesTo(depth);
  EXPECT_EQ(table.TopScope()->OwnerSymbol, shapes);
  table.PopScopesTo(0);
  EXPECT_EQ(table.TopScope(), nullptr);
  table.PopScope();  // on an empty stack: nothing
  EXPECT_EQ(table.FindSymbol("Shapes"), nullptr);
  // Declare is called directly, because DeclareSymbol would end the run on DeclareNoMemory before
  // the error code could be read.
  EXPECT_EQ(table.Declare("Lost", KindConst), nullptr);  // nowhere to keep it
  EXPECT_EQ(table.DeclareError, DeclareNoMemory);
}

TEST_F(SymbolTableTest, AncestorCyclesEnd) {
  Symbol* a = DeclareObject("TA", KindObject, nullptr, {"OnlyA"});
  Symbol* b = DeclareObject("TB", KindObject, a, {"OnlyB"});
  Symbol* self = DeclareObject("TSelf", KindObject, nullptr, {});
  Symbol* tail = DeclareObject("TTail", KindObject, b, {});
  // TB needs TA as its ancestor when it is declared, so the loop can only be closed afterwards, by
  // giving TA a new ancestor.
  table.SetAncestor(a, b);  // TA -> TB -> TA
  table.SetAncestor(self, self);
  // A name that exists nowhere drives the lookup right round the loop. TTail is not part of the
  // loop but leads into it, through TB to TA and back to TB.
  EXPECT_EQ(a->FindMember("Missing"), nullptr);
  EXPECT_EQ(self->FindMember("Missing"), nullptr);
  EXPECT_EQ(tail->FindMember("Missing"), nullptr);
  EXPECT_EQ(table.FindSymbol("TTail.OnlyA"), a->FindMember("OnlyA"));
  EXPECT_EQ(table.FindSymbol("TA.OnlyB"), b->FindMember("OnlyB"));

  // Aliases that stand for each other end as well.
  auto* x = static_cast<AliasSymbol*>(table.DeclareSymbol("X", KindAlias));
  auto* y = static_cast<AliasSymbol*>(table.DeclareSymbol("Y", KindAlias));
  x->Target = y;
  y->Target = x;
  EXPECT_EQ(table.FindSymbol("X.Anything"), nullptr);
  // Here an ancestor lookup meets the alias loop: TViaAlias passes the name to X, which stands for
  // Y, which stands for X.
  Symbol* viaAlias = DeclareObject("TViaAlias", KindObject, x, {});
  EXPECT_EQ(viaAlias->FindMember("Anything"), nullptr);
}

TEST_F(SymbolTableTest, ManySymbolsStayFindable) {
  // Enough for several of the symbols' blocks, each symbol with its scope
  // and some with members of their own.
  const int n = 12000;
  Scope* top = table.TopScope();
  for (int i = 0; i < n; ++i) {
    Symbol* s = table.DeclareSymbol("Name" + std::to_string(i), i % 1000 == 7 ? KindAlias : KindConst);
    // The extra scope is popped again at once, so the large scope is back on top for the next name
    // and the Inner symbols do not count among its n.
    if (i % 1000 == 0) {
      table.PushScope(s);
      table.DeclareSymbol("Inner" + std::to_string(i), KindVar);
      table.PopScope();
    }
  }
  // Follows the counter through the declarations: Name0 has 4, its Inner0 took 5, so Name1 has 6
  // and Name2 has 7. Each multiple of 1000 therefore moves the expected number by 2. Aliases take
  // a number too, as MembersShareTopic is off.
  int topic = 4;
  for (int i = 0; i < n; ++i) {
    Symbol* s = table.FindSymbol("NAME" + std::to_string(i));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Topic, topic);
    ASSERT_EQ(s->Owner(), top);
    ASSERT_EQ(s->Kind, i % 1000 == 7 ? KindAlias : KindConst);
    topic += i % 1000 == 0 ? 2 : 1;
    if (i % 1000 == 0) {
      ASSERT_NE(s->Members(), nullptr);
      EXPECT_EQ(s->Members()->OwnerSymbol, s);
      EXPECT_NE(s->FindMember("inner" + std::to_string(i)), nullptr);
    } else {
      ASSERT_EQ(s->Members(), nullptr);
    }
  }
  std::vector<std::string> chain = Chain(*top);
  ASSERT_EQ(chain.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) ASSERT_EQ(chain[static_cast<std::size_t>(i)], "Name" + std::to_string(i));
  EXPECT_EQ(table.TopScope()->Count(), n);
  // A pooled name that no symbol of the scope has.
  table.Names().Intern("Name" + std::to_string(n));
  EXPECT_EQ(table.FindSymbol("Name" + std::to_string(n)), nullptr);
}

// The sorted order is put together when read; reads between declarations,
// in any order of names, see every symbol in its place.
TEST_F(SymbolTableTest, SortedOrderHoldsWhateverTheDeclarationOrder) {
  std::vector<std::vector<std::string>> batches = {
      {"Kilo", "Lima", "Mike"}, {"Echo", "delta", "Charlie"}, {"Zulu", "alpha", "November", "bravo"}, {"Oscar"}, {}};
  // 37 and 300 have no common factor, so the 300 numbers are distinct and no declaration fails as
  // a duplicate. They come out of order: big0, Big37, big74 and so on, with the case changing each
  // time.
  for (int i = 0; i < 300; ++i) batches.back().push_back((i % 2 ? "Big" : "big") + std::to_string((i * 37) % 300));
  std::vector<std::string> all;
  for (const auto& batch : batches) {
    for (const std::string& name : batch) table.DeclareSymbol(name, KindConst);
    all.insert(all.end(), batch.begin(), batch.end());
    std::vector<std::string> expected = all;
    // Compares whole names as upper-case text, so digits sort as characters and big10 comes before
    // big2.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return UpperText(a) < UpperText(b);
    });
    const Scope& scope = *table.TopScope();
    EXPECT_EQ(Sorted(scope), expected);
    for (std::int32_t i = 0; i < scope.Count(); ++i) {
      EXPECT_EQ(table.SymbolName(*scope.ItemAt(i)), expected[static_cast<std::size_t>(i)]);
      EXPECT_EQ(scope.IndexOf(scope.ItemAt(i)), i);
    }
    std::int32_t at = -1;
    // FindKey is given the name in upper case and sets the position, which must lead back to the
    // symbol in its first spelling.
    EXPECT_TRUE(scope.FindKey(UpperText(batch.front()), at));
    EXPECT_EQ(table.SymbolName(*scope.ItemAt(at)), batch.front());
    // Reading the sorted order must leave the declaration chain as it was.
    EXPECT_EQ(Chain(scope), all);
  }
}

// Lookups through a stack of many unit scopes remember what the bottom of the
// stack finds; after every change they must answer as a walk from the top.
TEST_F(SymbolTableTest, DeepStackLookupsFollowEveryChange) {
  std::vector<Symbol*> units;
  for (int u = 0; u < 24; ++u) {
    // The unit list is already at the bottom; pushing it again lets the new unit be declared there
    // instead of in Shapes.
    table.PushScope(unitList);
    Symbol* unit = table.DeclareSymbol("Base" + std::to_string(u), KindUnit);
    table.PushScope(unit);
    table.DeclareSymbol("Own" + std::to_string(u), KindConst);
    // Later ones hide earlier ones, aliases among them.
    if (u % 3 != 2) table.DeclareSymbol("Shared", u % 3 == 0 ? KindConst : KindAlias);
    table.DeclareSymbol("Common", u % 2 == 0 ? KindType : KindConst);  // in more units than are searched
    table.PopScope();
    table.PopScope();
    units.push_back(unit);
  }
  // The test's own copy of the stack, bottom first. Scopes that stay on the stack must be pushed
  // and popped through the two helpers below, or the copy and the table drift apart.
  std::vector<Scope*> mirror = {unitList->Members(), shapes->Members()};
  auto push = [&](Symbol* s) {
    table.PushScope(s);
    mirror.push_back(table.TopScope());
  };
  auto pop = [&] {
    table.PopScope();
    mirror.pop_back();
  };
  std::vector<std::string> sought = {"Shared", "Common", "Fresh", "Late", "Base3", "Shapes", "Inner", "Method"};
  for (int u = 0; u < 24; ++u) sought.push_back("Own" + std::to_string(u));
  // Walks the copy from the top with one lookup per scope, which is slow but independent of what
  // the table has settled. A symbol of another kind does not end the search for KindType: with
  // Base19 on top, Common is a constant there and the type is found in Base18.
  auto check = [&](const char* when) {
    for (const std::string& name : sought) {
      Symbol* walked = nullptr;
      Symbol* walkedType = nullptr;  // the first of kind KindType
      for (auto it = mirror.rbegin(); it != mirror.rend(); ++it) {
        Symbol* found = ScopeLookup(**it, name);
        if (!walked) walked = found;
        if (!walkedType && found && found->Kind == KindType) walkedType = found;
      }
      EXPECT_EQ(table.FindSymbol(name), walked) << name << " " << when;
      EXPECT_EQ(table.FindInStackOfKind(name, 1u << KindType), walkedType) << name << " " << when;
    }
  };
  // The checks fall on stacks of 3, 7, 11, 15 and 19 scopes. The first two are below kSettleFrom
  // and simply walked. At 11 the lower 10 are settled; at 15 that still serves, as only 5 lie
  // above; at 19 there are 9 above, more than 8, so the settled part grows to 18.
  for (int u = 0; u < 20; ++u) {
    push(units[static_cast<std::size_t>(u)]);
    if (u % 4 == 0) check("while pushing");
  }
  push(shapes);
  check("inside a unit using twenty others");
  // Shapes is on top and also second from the bottom, inside the settled part, so this declaration
  // must undo the settling.
  table.DeclareSymbol("Fresh", KindConst);
  check("after a declaration on top");
  pop();
  // The last check settled 22 of 23 scopes. The first pop leaves 22 and disturbs nothing; this one
  // leaves 21 and reaches into the settled part.
  pop();  // into the remembered part
  table.DeclareSymbol("Late", KindConst);  // into Base18, which others saw without it
  check("after a declaration into a lower scope");
  push(unitList);  // the unit list again, on top of itself
  table.DeclareSymbol("Inner", KindUnit);
  check("after a declaration into a scope that is also lower down");
  pop();
  Symbol* parent = DeclareObject("TParent", KindObject, nullptr, {"Method"});
  Symbol* child = DeclareObject("TChild", KindObject, parent, {});
  // An object's scope cannot be settled, so settling stops below it and this scope and the four
  // units above it are walked one by one. Method is found only through TChild's ancestor.
  push(child);  // passes lookups on to its ancestor
  for (int u = 20; u < 24; ++u) push(units[static_cast<std::size_t>(u)]);
  check("above an object's scope");
  // Takes the stack from 26 scopes to 14, past the object's scope and into the settled units, with
  // Base11 left on top.
  for (int k = 0; k < 12; ++k) pop();
  check("after popping far down");
}

// A used unit is read on a stack of its own (TakeStack) and its user's stack
// comes back afterwards: neither may answer from what the other's lookups
// remembered.
TEST_F(SymbolTableTest, LookupsFollowAStackTakenAndRestored) {
  auto declareUnits = [&](const char* prefix, int count) {
    std::vector<Symbol*> units;
    for (int u = 0; u < count; ++u) {
      table.PushScope(unitList);
      Symbol* unit = table.DeclareSymbol(prefix + std::to_string(u), KindUnit);
      table.PushScope(unit);
      // Each unit of a group declares the same name, so the answer shows which unit lies highest
      // on the stack.
      table.DeclareSymbol(std::string(prefix) + "Own", KindConst);
      table.PopScope();
      table.PopScope();
      units.push_back(unit);
    }
    return units;
  };
  const std::vector<Symbol*> outer = declareUnits("Outer", 20);
  const std::vector<Symbol*> inner = declareUnits("Inner", 12);
  for (Symbol* unit : outer) table.PushScope(unit);
  table.PushScope(shapes);
  // The stack has 23 scopes here, enough for this lookup to settle the lower 22 before the stack
  // is taken away.
  ASSERT_NE(table.FindSymbol("OuterOwn"), nullptr);  // remembered from here on

  std::vector<Scope*> users = table.TakeStack();
  table.PushScope(unitList);
  for (Symbol* unit : inner) table.PushScope(unit);
  table.PushScope(shapes);
  // The new stack has 14 scopes and is settled afresh. The outer units' symbols are still recorded
  // under this name, but their scopes carry marks of an earlier settling and must not count.
  EXPECT_EQ(table.FindSymbol("OuterOwn"), nullptr);
  EXPECT_EQ(table.FindSymbol("InnerOwn"), ScopeLookup(*inner.back()->Members(), "InnerOwn"));
  table.RestoreStack(std::move(users));
  EXPECT_EQ(table.FindSymbol("InnerOwn"), nullptr);
  EXPECT_EQ(table.FindSymbol("OuterOwn"), ScopeLookup(*outer.back()->Members(), "OuterOwn"));
}

// What the help file's writers read of a symbol outlives the scopes' slots,
// released in one step before the file is written.
TEST_F(SymbolTableTest, SymbolsKeepTheirScopesAndChainsAfterTheSlotsAreReleased) {
  Symbol* object = DeclareObject("TShape", KindObject, nullptr, {"Init", "Draw"});
  Symbol* value = table.DeclareSymbol("Value", KindConst);
  // The scopes keep their slots in the blocks' arena, whose chunks go back
  // with them.
  const SlotArena& arena = SymbolBlocks::Of(*value).Arena();
  // Shows that the slots did take room, so that the zeros after the release mean something.
  EXPECT_GT(arena.BytesInUse(), 0u);
  table.ReleaseScopes();
  EXPECT_EQ(arena.BytesInUse(), 0u);
  EXPECT_EQ(arena.BytesHeld(), 0u);
  Scope* unit = shapes->Members();
  EXPECT_EQ(Chain(*unit), (std::vector<std::string>{"TShape", "Value"}));
  EXPECT_EQ(Chain(*object->Members()), (std::vector<std::string>{"Init", "Draw"}));
  EXPECT_EQ(value->Owner(), unit);
  EXPECT_EQ(unit->OwnerSymbol, shapes);
  EXPECT_EQ(shapes->Owner(), unitList->Members());
  // The symbols are still on the chain, but the scope no longer counts or finds them, so a lookup
  // by name gives none.
  EXPECT_EQ(unit->Count(), 0);
  EXPECT_EQ(table.FindSymbol("Value"), nullptr);
}

// Declarations read again find what FindSymbol finds, whether they come in
// their order or not: skipped, repeated, in another case, in a scope pushed
// between them, outside the top scope, dotted or never declared.
TEST_F(SymbolTableTest, DeclarationsReadAgainFindWhatFindSymbolFinds) {
  table.DeclareSymbol("Outer", KindConst);
  table.PopScope();
  Symbol* unit = table.DeclareSymbol("Second", KindUnit);
  table.PushScope(unit);
  for (const char* name : {"Beta", "Alpha", "Gamma", "Delta", "Epsilon"}) table.DeclareSymbol(name, KindConst);
  DeclareObject("TBox", KindObject, nullptr, {"Alpha", "Zeta"});
  table.DeclareSymbol("Eta", KindConst);

  Symbol* box = table.FindSymbol("TBox");
  const struct {
    const char* name;
    bool inBox;  // read inside TBox's scope
  } reads[] = {
      {"Beta", false},   {"alpha", true},    {"Beta", false},   {"Alpha", false},   {"GAMMA", false},  {"Epsilon", false}, {"Delta", false},
      {"Delta", false},  {"Epsilon", false}, {"TBox", false},   {"alpha", true},    {"zeta", true},
      {"Eta", true},     {"Outer", true},    {"Eta", false},    {"Second.Beta", false},
      {"Missing", false}, {"Alpha", false},  {"", false},       {"Beta", false},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.name);
    if (read.inBox) table.PushScope(box);
    // FindSymbol goes first and leaves the guess of FindDeclaredAgain untouched. Reading Alpha
    // after Beta confirms the guess; reading Epsilon after GAMMA does not, as Delta was guessed,
    // and falls back to a search. Eta read inside TBox belongs to another scope and leaves the
    // guess as it was.
    Symbol* expected = table.FindSymbol(read.name);
    EXPECT_EQ(table.FindDeclaredAgain(read.name), expected);
    if (read.inBox) table.PopScope();
  }
  // Zeta is declared only in TBox, whose scope is not on the stack now.
  EXPECT_EQ(table.FindDeclaredAgain("Zeta"), nullptr);
  EXPECT_EQ(table.FindDeclaredAgain("Gamma"), table.FindSymbol("gamma"));
  ASSERT_NE(table.FindDeclaredAgain("Alpha"), nullptr);
  // The guess is Gamma after the line above, so Alpha is searched for again, and it must be the
  // unit's own, not the one in TBox.
  EXPECT_EQ(table.FindDeclaredAgain("Alpha")->Owner(), unit->Members());
}

}  // namespace
}  // namespace unitdocs
