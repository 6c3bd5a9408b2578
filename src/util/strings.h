#pragma once
// String and path utilities on byte strings (at most 255 characters where the
// caller's field says so; these routines do not cut except where stated).

#include <cstdint>
#include <string>
#include <string_view>

namespace unitdocs {

/// A set of delimiter characters for CountWords, WordStart and WordAt.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr CharSet(std::string_view chars) {
    for (unsigned char c : chars) Add(c);
  }
  constexpr void Add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  constexpr bool Contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  /// True when a character is in both sets.
  constexpr bool SharesAny(const CharSet& other) const {
    return ((bits_[0] & other.bits_[0]) | (bits_[1] & other.bits_[1]) | (bits_[2] & other.bits_[2]) |
            (bits_[3] & other.bits_[3])) != 0;
  }

 private:
  std::uint64_t bits_[4] = {0, 0, 0, 0};
};

/// Exactly four upper-case hexadecimal digits.
std::string HexWordText(std::uint16_t value);
/// Decimal, "-" for negatives, no padding.
std::string IntText(std::int32_t value);
/// Reads a 16-bit integer: trailing blanks dropped, "1FH" and "0x1F" as hex,
/// "$1F" hex, else decimal with an optional sign. On failure value is the
/// 1-based position of the first offending character and the result false.
bool ParseInteger(std::string_view text, std::int16_t& value);

std::string RepeatChar(char c, int count);
/// text followed by c up to width; never truncated.
std::string PadRight(std::string_view text, char c, int width);
std::string PadBlanks(std::string_view text, int width);
/// Without leading / trailing characters of code 32 or less.
std::string TrimLeading(std::string_view text);
std::string TrimTrailing(std::string_view text);
std::string TrimBoth(std::string_view text);

/// Number of maximal runs of characters not in the set.
int CountWords(std::string_view text, const CharSet& delims);
/// 1-based position of the n-th run (n from 1); 0 when there are fewer.
int WordStart(int n, std::string_view text, const CharSet& delims);
/// The n-th run; empty when there are fewer.
std::string WordAt(int n, std::string_view text, const CharSet& delims);
/// The string, or empty for a null reference.
std::string TextAt(const std::string* text);

/// True when the last "." of the name has no path separator after it.
bool HasExtension(std::string_view name);
/// name + "." + ext unless it has an extension or is empty (ext cut to 4).
std::string WithDefaultExtension(std::string_view name, std::string_view ext);
/// The characters after the last path delimiter (code 0, ":", "\", "/").
std::string FileNamePart(std::string_view path);
/// FileNamePart up to its first ".".
std::string BaseNamePart(std::string_view path);
/// The directory with the host separator appended unless it is empty or
/// ends in ":", "\" or "/".
std::string WithTrailingBackslash(std::string_view directory);
/// True when the path is a directory; the current directory stays as it was.
bool IsDirectory(std::string_view path);

/// True for the characters that separate path components in DOS-style names.
inline bool IsPathDelimiter(char c) { return c == '\0' || c == ':' || c == '\\' || c == '/'; }

/// ASCII a-z to A-Z, 128..165 through the code page 437 case table.
inline char UpperChar(char c);
std::string UpperText(std::string_view text);
/// In place, for hot paths that already own the buffer.
void UpperInPlace(std::string& text);

/// 0 when a sorts first, 1 when equal, 2 when a sorts last (bytewise).
int CompareStrings(std::string_view a, std::string_view b);
/// The same on UpperChar of each character.
int CompareStringsNoCase(std::string_view a, std::string_view b);

/// Tabs replaced by blanks up to the next multiple of tabSize; at most 255
/// characters out; empty for tabSize 0.
std::string DetabLine(std::string_view text, int tabSize);
/// The same into a caller's buffer (no allocation once it has grown).
void DetabLineInto(std::string_view text, int tabSize, std::string& out);

/// The address itself: addresses are flat on this host.
inline std::uintptr_t LinearAddress(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

namespace detail {
extern const unsigned char kUpperTable[256];
}

inline char UpperChar(char c) {
  return static_cast<char>(detail::kUpperTable[static_cast<unsigned char>(c)]);
}

}  // namespace unitdocs
