#pragma once
// Language levels (a Turbo Pascal version and target) and the compiler
// switch states that switch directives set and $IFOPT tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace unitdocs {

enum LanguageLevelCode : std::uint8_t {
  Level40 = 1,
  Level50 = 2,
  Level55 = 3,
  Level60 = 4,
  Level70 = 5,      // DOS, real mode
  LevelWin10 = 6,
  LevelWin15 = 7,
  LevelWin70 = 8,
  LevelDpmi70 = 9,  // DOS, protected mode
};

/// True for the Windows levels (6, 7, 8).
inline bool IsWindowsLevel(int level) { return level >= LevelWin10 && level <= LevelWin70; }
/// True for the version 7.0 family (5, 8, 9).
inline bool IsVersion70Level(int level) {
  return level == Level70 || level == LevelWin70 || level == LevelDpmi70;
}

/// "VER" and the level's two digits ("VER70"); empty for level 0 or unknown.
std::string VersionSymbol(int level);

/// False when letter (upper-cased first) is no switch letter at level;
/// otherwise mask := the letter's bit.
bool SwitchMask(int level, char letter, std::uint32_t& mask);

/// Sets and clears switches as a switch directive text ("{$N+,E+}",
/// "(*$R-*)", or "{$A+" from the command line) says; stops silently at the
/// first unknown letter or malformed entry.
void ApplySwitches(std::uint32_t& switches, int level, std::string_view text);

/// The $IFOPT condition for an upper-cased argument such as "N+": true unless
/// the argument names a switch letter of the level with a sign that
/// contradicts its state.
bool TestSwitch(std::uint32_t switches, int level, std::string_view arg);

}  // namespace unitdocs
