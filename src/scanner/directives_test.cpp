/*
 * Tests directive parsing on plain strings first, then the symbol list on its own, and finally
 * whole sources run through a scanner. The scanner tests compare the words that remain active, the
 * symbols defined or the switches set, so they cover parsing, nesting and storage together. Most
 * expectations depend on case folding: sources and symbols are written in mixed case on purpose.
 */
#include "scanner/directives.h"

#include <gtest/gtest.h>

#include "scanner/name_list.h"
#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

using testing_support::ScratchDir;
using testing_support::TestScanner;

// The cases cover both comment styles, the characters that end a name or an argument, and text
// that opens no comment. "{$I-,R+}" yields "-" because a comma ends the argument, and "{ $DEFINE
// X}" fails because the name must follow the brace directly.
TEST(Directives, ParseDirectiveReadsNameAndArgument) {
  struct Case {
    const char* Name;
    const char* Text;
    bool Result;
    const char* Arg;
  } cases[] = {
      {"$IFDEF", "{$IFDEF Debug}", true, "DEBUG"},
      {"$IFDEF", "{$ifdef  debug other}", true, "DEBUG"},
      {"$IFDEF", "(*$IFDEF X*)", true, "X"},
      {"$I", "(*$I foo.inc*)", true, "FOO.INC"},
      {"$I", "{$I+}", true, "+"},
      {"$I", "{$I-,R+}", true, "-"},
      {"$I", "{$IFDEF X}", false, ""},
      {"$I", "{$I\tx.inc\r\n", true, "X.INC"},
      {"$ELSE", "{$ELSE}", true, ""},
      {"$ELSE", "{$ELSEIF}", false, ""},
      {"$DEFINE", "{ $DEFINE X}", false, ""},
      {"$DEFINE", "$DEFINE X", false, ""},
      {"$DEFINE", "{$DEF", false, ""},
      {"#Z", "{#Z+}", true, "+"},
      {"#Z", "{#z -}", true, "-"},
  };
  for (const Case& c : cases) {
    std::string arg = "unchanged";
    EXPECT_EQ(ParseDirective(c.Name, c.Text, arg), c.Result) << c.Text;
    // The argument is compared on success alone; a failed parse makes no promise about it here.
    if (c.Result) {
      EXPECT_EQ(arg, c.Arg) << c.Text;
    }
  }
}

TEST(Directives, ParseToggleNeedsASign) {
  bool flag = false;
  EXPECT_TRUE(ParseToggle("#Z", "{#Z+ hide}", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ParseToggle("#Z", "{#Z-}", flag));
  EXPECT_FALSE(flag);
  // Set to true first, so that the two failing calls below would be noticed if they cleared the
  // flag.
  flag = true;
  EXPECT_FALSE(ParseToggle("#Z", "{#Z}", flag));
  EXPECT_FALSE(ParseToggle("#Z", "{#Zap+}", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ParseToggle("#Z", "(*#Z-*)", flag));
  EXPECT_FALSE(flag);
}

// "{$ELSE-}" gives DirectiveNone because a bare sign marks a switch, while the "N+" of $IFOPT is
// an ordinary argument.
TEST(Directives, DirectiveCodeTable) {
  struct Case {
    const char* Text;
    int Code;
    const char* Arg;
  } cases[] = {
      {"{$DEFINE a}", DirectiveDefine, "A"}, {"{$UNDEF a}", DirectiveUndef, "A"},
      {"{$IFDEF a}", DirectiveIfdef, "A"},   {"{$IFNDEF a}", DirectiveIfndef, "A"},
      {"{$ELSE}", DirectiveElse, ""},         {"{$ENDIF}", DirectiveEndif, ""},
      {"{$IFOPT N+}", DirectiveIfopt, "N+"}, {"{$IFNOPT N-}", DirectiveIfnopt, "N-"},
      {"{$ELSE-}", DirectiveNone, ""},        {"{$R+}", DirectiveNone, ""},
      {"{$I x}", DirectiveNone, ""},
  };
  for (const Case& c : cases) {
    std::string arg;
    // For DirectiveNone the argument is not compared: "{$ELSE-}" has already put "-" into it while
    // names were being tried.
    EXPECT_EQ(DirectiveCode(c.Text, arg), c.Code) << c.Text;
    if (c.Code != DirectiveNone) {
      EXPECT_EQ(arg, c.Arg) << c.Text;
    }
  }
}

TEST(NameList, KeepsOrderAndFitsItsStore) {
  NameList list(16);
  list.AddName("ABC");  // 4 bytes
  list.AddName("DEFGHIJ");  // 8 bytes: 12 used
  list.AddName("XY");  // would use 15 of 16: fits, one byte stays free
  list.AddName("Z");  // would use 17: dropped
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(2), "XY");
  EXPECT_TRUE(list.FindName("defghij"));
  EXPECT_FALSE(list.FindName("Z"));
  list.RemoveName("abc");
  EXPECT_EQ(list.At(0), "DEFGHIJ");
  // Removing "ABC" frees its 3 characters and its length byte: 15 - 4 = 11.
  EXPECT_EQ(list.Used(), 11u);
  // With 11 bytes used, "C:\INC" would need 7 more and reach 18, over the store's 16, so it is
  // dropped without a report. Empty pieces are skipped.
  list.AddNameList(";c:\\inc;;xy;d:\\more;C:\\INC");
  EXPECT_EQ(list.Count(), 2u);  // XY is there; the directories do not fit
}

// Duplicates are recognised after upper-casing and across calls, so "INC" and the later "inc" add
// nothing and the first position is kept.
TEST(NameList, AddNameListSplitsUpperCasesAndSkipsDuplicates) {
  NameList dirs(128);
  dirs.AddNameList("inc;;/usr/Include;INC");
  dirs.AddNameList("lib;inc");
  ASSERT_EQ(dirs.Count(), 3u);
  EXPECT_EQ(dirs.At(0), "INC");
  EXPECT_EQ(dirs.At(1), "/USR/INCLUDE");
  EXPECT_EQ(dirs.At(2), "LIB");
}

// Sources are reduced to the words outside skipped branches. In the second case the inner $ELSE
// sits at depth 2 while depth 1 is being skipped, so "c" stays hidden and the outer $ELSE brings
// back "e". Directives inside a skipped branch must have no effect either, as the $DEFINE and $N+
// case shows.
TEST(Conditionals, SectionsNestInsideSkippedBranches) {
  struct Case {
    const char* Source;
    const char* Words;
  } cases[] = {
      {"{$IFDEF X} a {$ELSE} b {$IFDEF Y} c {$ENDIF} d {$ENDIF} e", "b d e"},
      {"{$IFDEF X} a {$IFDEF Y} b {$ELSE} c {$ENDIF} d {$ELSE} e {$ENDIF} f", "e f"},
      {"{$IFNDEF X} a {$ELSE} b {$ENDIF} c", "a c"},
      {"{$IFDEF X} a {$IFOPT N+} b {$ENDIF} {$IFNOPT N+} c {$ENDIF} {$IFNDEF Y} d {$ENDIF} {$ENDIF} e", "e"},
      {"{$DEFINE Foo}{$IFDEF FOO} a {$ENDIF}{$UNDEF foo}{$IFNDEF Foo} b {$ENDIF}", "a b"},
      {"{$DEFINE A}{$DEFINE A}{$UNDEF A}{$IFDEF A} a {$ENDIF}", "a"},  // two copies, one removed
      {"{$ENDIF} {$ELSE} a", "a"},                                     // stray ones are ignored
      {"{$IFOPT N+} a {$ELSE} b {$ENDIF} {$N+} {$IFOPT N+} c {$ENDIF}", "b c"},
      {"{$IFOPT N} a {$ENDIF} {$IFOPT W+} b {$ENDIF} {$IFNOPT W+} c {$ENDIF}", "a b"},
      {"{$IFDEF NO} {$DEFINE Q} {$N+} {$ENDIF} {$IFDEF Q} a {$ENDIF} {$IFOPT N+} b {$ENDIF}", ""},
      // Only the first line of a directive is examined.
      {"{$DEFINE A\r\nB} {$IFDEF B} x {$ENDIF}{$IFDEF A} y {$ENDIF}", "y"},
      // A skipped comment ends with its first line, so a directive on the
      // next line of it acts; inside a one-line comment it is text.
      {"{$IFDEF NO} {\r\n{$ENDIF} a }\r\n b", "a } b"},
      {"{$IFDEF NO} { {$ENDIF} } a {$ENDIF} b", "b"},
      {"(*$IFDEF NO*) a (*$ENDIF*) b", "b"},
  };
  for (const Case& c : cases) {
    // A new scanner per case, because defined symbols and switches would otherwise carry over.
    TestScanner t;
    EXPECT_EQ(t.ActiveWords(c.Source), c.Words) << c.Source;
    EXPECT_TRUE(t.EndedAtEndOfFile()) << c.Source;
  }
}

TEST(Conditionals, UnitsStartWithThePredefinedAndCommandLineSymbols) {
  RunSettings settings;
  settings.CommandLineSymbols = {"debug", "Trace", "DEBUG"};
  TestScanner t(settings);
  std::vector<std::string> symbols;
  t.scanner.ConditionalSymbols.ForEach([&](std::string_view s) { symbols.emplace_back(s); });
  // The order is that of ResetConditionals: predefined symbols first, then the command line's,
  // upper-cased and with the second "debug" dropped.
  EXPECT_EQ(symbols, (std::vector<std::string>{"VER70", "MSDOS", "CPU86", "CPU87", "KESTREL", "DEBUG", "TRACE"}));
  EXPECT_EQ(t.ActiveWords("{$ifdef ver70} a {$endif} {$IFDEF Debug} b {$ENDIF} {$IFDEF DPMI} c {$ENDIF}"), "a b");

  // The probe is replaced before the reset, since CPU87 is decided when the symbols are set up.
  t.scanner.CoprocessorProbe = [] { return false; };
  t.scanner.ResetConditionals(LevelDpmi70);
  EXPECT_TRUE(t.scanner.IsSymbolDefined("dpmi"));
  EXPECT_FALSE(t.scanner.IsSymbolDefined("CPU87"));
  // Each reset starts from an empty list, so MSDOS from the previous level does not survive beside
  // WINDOWS.
  t.scanner.ResetConditionals(LevelWin15);
  EXPECT_TRUE(t.scanner.IsSymbolDefined("WINDOWS"));
  EXPECT_FALSE(t.scanner.IsSymbolDefined("MSDOS"));
  EXPECT_TRUE(t.scanner.IsSymbolDefined("VER15"));
}

// An unset variable leaves the symbol defined here, but an empty one counts as no. Among the
// values tried, "Y", "y" and "yes" count as yes.
TEST(Conditionals, Cpu87FollowsTheVariableNamed87) {
  struct Case {
    const char* Value;  // null: unset
    bool Cpu87;
  } cases[] = {{nullptr, true}, {"Y", true}, {"y", true}, {"N", false}, {"", false}, {"yes", true}};
  const char* saved = getenv("87");
  // The value is copied because the pointer from getenv may not stay valid once setenv or unsetenv
  // changes the environment.
  std::string savedValue = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.Value) {
      setenv("87", c.Value, 1);
    } else {
      unsetenv("87");
    }
    std::ostringstream console;
    Scanner s(console, false);  // the host's own coprocessor probe
    s.InitScanner(LevelDpmi70, RunSettings{});
    s.ResetConditionals(Level70);
    EXPECT_EQ(s.IsSymbolDefined("CPU87"), c.Cpu87) << (c.Value ? c.Value : "unset");
  }
  // Puts the variable back as it was, including unset, so that later tests in the process see the
  // same environment.
  if (saved) {
    setenv("87", savedValue.c_str(), 1);
  } else {
    unsetenv("87");
  }
}

// The list is saved before "inner" is defined, so restoring it removes that symbol and keeps the
// predefined ones.
TEST(Conditionals, SavedSymbolsComeBackAfterAUnit) {
  TestScanner t;
  NameList saved = t.scanner.SaveConditionals();
  t.scanner.DefineSymbol("inner");
  EXPECT_TRUE(t.scanner.IsSymbolDefined("INNER"));
  t.scanner.RestoreConditionals(std::move(saved));
  EXPECT_FALSE(t.scanner.IsSymbolDefined("INNER"));
  EXPECT_TRUE(t.scanner.IsSymbolDefined("KESTREL"));
}

TEST(Conditionals, SymbolStoreDropsWhatDoesNotFit) {
  TestScanner t;
  // With their length bytes the names need 10 * 8 + 90 * 9 + 100 * 10 = 1890 bytes, far more than
  // the 1024 of the store. The early ones fit and the last cannot.
  for (int i = 0; i < 200; ++i) t.scanner.DefineSymbol("SYMBOL" + std::to_string(i));
  EXPECT_LT(t.scanner.ConditionalSymbols.Used(), 1024u);
  EXPECT_TRUE(t.scanner.IsSymbolDefined("SYMBOL0"));
  EXPECT_FALSE(t.scanner.IsSymbolDefined("SYMBOL199"));
}

// The same letter can be a switch or name a file: "{$L foo.obj}" is passed over, while "{$L+}"
// sets its bit. "{$I+}" must reach the switches rather than be taken for an include of a file
// named "+".
TEST(Directives, SwitchAndFileDirectives) {
  TestScanner t;
  t.ScanText("{$I+} {$R-} {$L foo.obj} {$O Overlay} {$R Res} {$U unitname} {$L+}");
  EXPECT_TRUE(t.EndedAtEndOfFile());  // no include was attempted
  const std::uint32_t iBit = 1u << 6, lBit = 1u << 8;
  EXPECT_EQ(t.scanner.CompilerSwitches, iBit | lBit);
  TestScanner u;
  u.ScanText("{$I+}{$I-}");
  EXPECT_EQ(u.scanner.CompilerSwitches, 0u);
}

}  // namespace
}  // namespace unitdocs
