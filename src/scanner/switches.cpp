/*
 * Switch states live in one 32-bit set, one bit per letter, and a language level decides which
 * letters exist. Both the directive parser and the $IFOPT test go through SwitchMask, but they
 * treat a refused letter differently: ApplySwitches stops there, while TestSwitch answers true.
 */
#include "scanner/switches.h"

#include "scanner/directives.h"
#include "util/strings.h"

namespace unitdocs {

namespace {

// Which levels accept a switch letter.
enum LevelSet : std::uint8_t { AllLevels, Level2Up, Level4Up, Family70, Level8Only, WindowsOnly, TLevels };

// Bit is a shift count, not a mask; SwitchMask turns 9 for N into 1 << 9.
struct SwitchLetter {
  char Letter;
  std::uint8_t Bit;
  LevelSet Levels;
};

// Each letter appears once, so the first match settles a lookup. A letter without a row, such as
// M, is refused at every level.
constexpr SwitchLetter kSwitchLetters[] = {
    {'A', 0, Level2Up},   {'B', 1, AllLevels},   {'D', 2, AllLevels}, {'E', 3, Level2Up},
    {'F', 4, AllLevels},  {'G', 5, Level4Up},    {'I', 6, AllLevels}, {'K', 7, Level8Only},
    {'L', 8, AllLevels},  {'N', 9, Level2Up},    {'O', 10, Level2Up}, {'P', 11, Family70},
    {'Q', 12, Family70},  {'R', 13, AllLevels},  {'S', 14, AllLevels}, {'T', 15, TLevels},
    {'V', 16, AllLevels}, {'W', 17, WindowsOnly}, {'X', 18, Level4Up}, {'Y', 19, Family70},
};

bool Accepts(LevelSet set, int level) {
  switch (set) {
    case AllLevels: return true;
    case Level2Up: return level >= 2;
    case Level4Up: return level >= 4;
    case Family70: return IsVersion70Level(level);
    case Level8Only: return level == LevelWin70;
    case WindowsOnly: return IsWindowsLevel(level);
    case TLevels: return level == Level40 || IsVersion70Level(level);
  }
  return false;
}

}  // namespace

// Several levels share a symbol: 5, 8 and 9 all give "VER70". The range check keeps the table
// index valid.
std::string VersionSymbol(int level) {
  static constexpr const char* kDigits[] = {"", "40", "50", "55", "60", "70", "10", "15", "70", "70"};
  if (level < 1 || level > 9) return {};
  return std::string("VER") + kDigits[level];
}

bool SwitchMask(int level, char letter, std::uint32_t& mask) {
  char upper = UpperChar(letter);
  for (const SwitchLetter& s : kSwitchLetters) {
    if (s.Letter != upper) continue;
    // A refused letter leaves mask untouched, so callers must check the result before using it.
    if (!Accepts(s.Levels, level)) return false;
    mask = std::uint32_t{1} << s.Bit;
    return true;
  }
  return false;
}

void ApplySwitches(std::uint32_t& switches, int level, std::string_view text) {
  std::size_t i;
  char closing;
  if (!CommentOpening(text, i, closing)) return;
  if (i >= text.size() || text[i] != '$') return;
  ++i;
  while (i < text.size() && text[i] != closing) {
    std::uint32_t mask = 0;
    // Entries already applied stay in force: "{$R-,M 16384}" clears R and then stops at M.
    if (!SwitchMask(level, text[i], mask)) return;
    ++i;
    if (i >= text.size()) return;
    if (text[i] == '+')
      switches |= mask;
    else if (text[i] == '-')
      switches &= ~mask;
    else
      return;
    ++i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
    // The comma is optional, so "{$F+ I-}" applies both entries. A second comma would be taken as
    // a switch letter and end the parse.
    if (i < text.size() && text[i] == ',') ++i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  }
}

bool TestSwitch(std::uint32_t switches, int level, std::string_view arg) {
  std::uint32_t mask = 0;
  if (arg.empty() || !SwitchMask(level, arg[0], mask)) return true;
  if (arg.size() < 2) return true;
  if (arg[1] == '+') return (switches & mask) != 0;
  if (arg[1] == '-') return (switches & mask) == 0;
  return true;
}

}  // namespace unitdocs
