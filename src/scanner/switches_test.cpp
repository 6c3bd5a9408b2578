/*
 * The tests check the switch functions against tables of levels, directive texts and $IFOPT
 * arguments, then run a scanner to see command line switches and source directives act together.
 * The directive table and the $IFOPT table run at LevelDpmi70, where W is no switch, which gives
 * them a known letter that the level refuses.
 */
#include "scanner/switches.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

std::uint32_t Bit(int n) { return std::uint32_t{1} << n; }

// Level 0 is included to pin the empty result; levels 5, 8 and 9 share VER70.
TEST(Switches, VersionSymbols) {
  const char* expected[] = {"", "VER40", "VER50", "VER55", "VER60", "VER70", "VER10", "VER15", "VER70", "VER70"};
  for (int level = 0; level <= 9; ++level) EXPECT_EQ(VersionSymbol(level), expected[level]) << level;
}

TEST(Switches, LettersAndTheLevelsThatAcceptThem) {
  // For each letter: its bit and the levels 1..9 that accept it.
  struct Case {
    char Letter;
    int Bit;
    const char* Levels;  // one character per level 1..9
  } cases[] = {
      {'A', 0, "-++++++++"},  {'B', 1, "+++++++++"},  {'D', 2, "+++++++++"},  {'E', 3, "-++++++++"},
      {'F', 4, "+++++++++"},  {'G', 5, "---++++++"},  {'I', 6, "+++++++++"},  {'K', 7, "-------+-"},
      {'L', 8, "+++++++++"},  {'N', 9, "-++++++++"},  {'O', 10, "-++++++++"}, {'P', 11, "----+--++"},
      {'Q', 12, "----+--++"}, {'R', 13, "+++++++++"}, {'S', 14, "+++++++++"}, {'T', 15, "+---+--++"},
      {'V', 16, "+++++++++"}, {'W', 17, "-----+++-"}, {'X', 18, "---++++++"}, {'Y', 19, "----+--++"},
      {'C', 0, "---------"},  {'M', 0, "---------"},  {'$', 0, "---------"},
  };
  for (const Case& c : cases) {
    for (int level = 1; level <= 9; ++level) {
      // Both cases of the letter must give the same answer; '$' has no lower case and is simply
      // tried twice.
      for (char letter : {c.Letter, static_cast<char>(std::tolower(c.Letter))}) {
        std::uint32_t mask = 0;
        bool accepted = SwitchMask(level, letter, mask);
        EXPECT_EQ(accepted, c.Levels[level - 1] == '+') << letter << " at " << level;
        // The mask counts only on acceptance, so the 0 in the Bit column of the C, M and '$' rows
        // is never compared.
        if (accepted) {
          EXPECT_EQ(mask, Bit(c.Bit)) << letter;
        }
      }
    }
  }
}

TEST(Switches, ApplyStopsAtTheFirstUnknownOrMalformedEntry) {
  struct Case {
    std::uint32_t Before;
    const char* Text;
    std::uint32_t After;
  } cases[] = {
      {0, "{$N+,E+}", Bit(9) | Bit(3)},
      {Bit(13) | Bit(9), "{$R-,M 16384}", Bit(9)},
      {Bit(6), "{$F+ I-}", Bit(4)},
      {0, "{$n+}", Bit(9)},
      {0, "(*$A+ , B+*)", Bit(0) | Bit(1)},
      {0, "{$A+", Bit(0)},                 // as the command line records /$A+
      {0, "{$N+,W+,E+}", Bit(9)},          // W is no switch at level 9
      {0, "{$N*,E+}", 0},                  // no sign
      {0, "{$N", 0},                       // text ends before the sign
      {0, "{ $N+}", 0},                    // "$" must follow the brace
      {0, "$N+", 0},                       // no opening delimiter
      {0, "{$N+}{$E+}", Bit(9)},           // nothing after the closing brace
      {0, "{$D+,,L+}", Bit(2)},            // only one comma is skipped
  };
  for (const Case& c : cases) {
    // ApplySwitches changes its argument in place, so each case works on a copy.
    std::uint32_t switches = c.Before;
    ApplySwitches(switches, LevelDpmi70, c.Text);
    EXPECT_EQ(switches, c.After) << c.Text;
  }
}

TEST(Switches, TestSwitchIsTheIfoptCondition) {
  const std::uint32_t nSet = Bit(9);
  struct Case {
    std::uint32_t Switches;
    const char* Arg;
    bool Result;
  } cases[] = {
      {0, "N+", false}, {nSet, "N+", true}, {0, "N-", true},  {nSet, "N-", false},
      {0, "N", true},   {0, "N*", true},    {0, "W+", true},  {0, "W-", true},
      {0, "", true},    {0, "M+", true},
  };
  for (const Case& c : cases) EXPECT_EQ(TestSwitch(c.Switches, LevelDpmi70, c.Arg), c.Result) << c.Arg;
  // W is a switch at the Windows levels.
  EXPECT_FALSE(TestSwitch(0, LevelWin70, "W+"));
}

TEST(Switches, CommandLineSwitchesHoldInEveryUnitUntilASourceClearsThem) {
  RunSettings settings;
  // These texts have no closing brace; parsing then ends with the text.
  settings.CommandLineSwitches = {"{$N+,R+", "{$I-"};
  testing_support::TestScanner t(settings);
  EXPECT_EQ(t.scanner.CompilerSwitches, Bit(9) | Bit(13));
  // The {$N-} stands in a skipped branch and must not take effect, while {$R-} is active and
  // clears R.
  EXPECT_EQ(t.ActiveWords("{$IFOPT N+} a {$ENDIF} {$R-} {$IFDEF NEVER} {$N-} {$ENDIF}"), "a");
  t.scanner.CloseSourceFile();
  t.scanner.ResetConditionals(Level70);
  // N is still set and R still clear after the source is closed and the conditionals are reset, so
  // b and c appear. W is no switch at Level70, so W+ counts as true and $IFNOPT drops d.
  EXPECT_EQ(t.ActiveWords("{$IFOPT N+} b {$ENDIF} {$IFOPT R-} c {$ENDIF} {$IFNOPT W+} d {$ENDIF}"), "b c");
}

}  // namespace
}  // namespace unitdocs
