/*
 * Byte-string helpers for numbers, padding, trimming, words, paths, case, comparison and tabs. The
 * functions keep no state between calls; what they share is the constant upper-case table, through
 * which UpperChar serves the number parser, the case conversions and the caseless compare. Many
 * build on a smaller one: WordAt on WordStart, BaseNamePart on FileNamePart, DetabLine on
 * DetabLineInto. Path functions work on the text alone, except IsDirectory, which asks the host.
 */
#include "util/strings.h"

#include "platform/host_files.h"

#include <cstring>

namespace unitdocs {

namespace detail {
namespace {
// Upper-case equivalents of the code page 437 letters 128..165.
constexpr unsigned char kCp437Upper[38] = {
    0x80, 0x9A, 0x45, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49,
    0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5};

struct UpperTableBuilder {
  unsigned char table[256];
  constexpr UpperTableBuilder() : table() {
    // The order matters: every code first maps to itself, then the two letter ranges overwrite
    // their entries. Codes from 166 up therefore stay unchanged.
    for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
    for (int c = 128; c <= 165; ++c) table[c] = kCp437Upper[c - 128];
  }
};
// Built at compile time, so the table below is constant data and can be used even while other
// static objects are being initialised.
constexpr UpperTableBuilder kBuilt;
}  // namespace

// The host has no country case map, so the built-in table stays in force
// for the whole run and can be a constant.
const unsigned char kUpperTable[256] = {
#define U(i) kBuilt.table[i]
#define U8(i) U(i), U(i + 1), U(i + 2), U(i + 3), U(i + 4), U(i + 5), U(i + 6), U(i + 7)
#define U64(i) U8(i), U8(i + 8), U8(i + 16), U8(i + 24), U8(i + 32), U8(i + 40), U8(i + 48), U8(i + 56)
    U64(0), U64(64), U64(128), U64(192)
#undef U64
#undef U8
#undef U
};
}  // namespace detail

std::string HexWordText(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  // Fills from the last digit backwards, four bits at a time; the loop always runs four times,
  // which keeps the leading zeros: 10 gives "000A".
  for (int i = 3; i >= 0; --i, value >>= 4) s[i] = kDigits[value & 15];
  return s;
}

std::string IntText(std::int32_t value) { return std::to_string(value); }

namespace {

// Reads an integer as Turbo Pascal's Val does for a 16-bit target: optional
// sign and decimal digits, or "$" and hexadecimal digits. pos is 1-based.
bool ValInteger(std::string_view s, std::int16_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  // The text ended before any digit. The position reported is one past the end, so "" gives 1 and
  // "$" gives 2, held to 255 at most.
  if (i >= s.size()) {
    value = static_cast<std::int16_t>(s.size() + 1 > 255 ? 255 : s.size() + 1);
    return false;
  }
  std::int64_t n = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && (c >= 'A' && c <= 'F')) {
      d = c - 'A' + 10;
    } else if (hex && (c >= 'a' && c <= 'f')) {
      d = c - 'a' + 10;
    } else {
      value = static_cast<std::int16_t>(i + 1);
      return false;
    }
    // The limit is tested after each digit, so n stays small and a long row of digits cannot
    // overflow it.
    n = n * (hex ? 16 : 10) + d;
    // Hexadecimal text may give the bit pattern of a negative word ($FFFF).
    if ((hex && n > 0xFFFF) || (!hex && n > 32768)) {
      value = static_cast<std::int16_t>(i + 1);
      return false;
    }
  }
  if (negative) n = -n;
  // The loop lets decimal 32768 through because "-32768" is valid. Without the minus sign it is
  // still 32768 here and fails, with the text's length as position: 5 for "32768".
  if (!hex && n > 32767) {
    value = static_cast<std::int16_t>(s.size());
    return false;
  }
  // Keeps the low 16 bits as a signed word: "$FFFF" is 65535 and becomes -1.
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
  return true;
}

}  // namespace

bool ParseInteger(std::string_view text, std::int16_t& value) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Declared outside the branches because text becomes a view into it and must stay valid until
  // ValInteger returns.
  std::string converted;
  // Both hex spellings are rewritten to the "$" form: "0CH" becomes "$0C" and "0x1F" becomes
  // "$1F". The length test leaves a lone "H" as it is, so it fails at position 1.
  if (text.size() > 1 && UpperChar(text.back()) == 'H') {
    converted = "$";
    converted.append(text.substr(0, text.size() - 1));
    text = converted;
  } else if (text.size() > 2 && text[0] == '0' && UpperChar(text[1]) == 'X') {
    converted = "$";
    converted.append(text.substr(2));
    text = converted;
  }
  return ValInteger(text, value);
}

std::string RepeatChar(char c, int count) {
  if (count <= 0) return {};
  return std::string(static_cast<std::size_t>(count > 255 ? 255 : count), c);
}

std::string PadRight(std::string_view text, char c, int width) {
  std::string s(text);
  // The width test comes first: a negative width cast to an unsigned size would be huge.
  if (width > 0 && s.size() < static_cast<std::size_t>(width)) s.append(width - s.size(), c);
  return s;
}

std::string PadBlanks(std::string_view text, int width) { return PadRight(text, ' ', width); }

namespace {
// The cast matters where char is signed: codes from 128 up would be negative and pass for blanks.
bool IsBlankish(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string TrimLeading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankish(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimTrailing(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlankish(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string TrimBoth(std::string_view text) { return TrimLeading(TrimTrailing(text)); }

int CountWords(std::string_view text, const CharSet& delims) {
  int count = 0;
  bool inWord = false;
  for (unsigned char c : text) {
    bool delim = delims.Contains(c);
    // A word is counted at its first character, so neighbouring, leading and trailing delimiters
    // add none: ".;;lib;" split at ";" has 2 words.
    if (!delim && !inWord) ++count;
    inWord = !delim;
  }
  return count;
}

int WordStart(int n, std::string_view text, const CharSet& delims) {
  int count = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool delim = delims.Contains(static_cast<unsigned char>(text[i]));
    // count is raised only at the start of a word, so an n below 1 is never met and the result is
    // 0.
    if (!delim && !inWord && ++count == n) return static_cast<int>(i + 1);
    inWord = !delim;
  }
  return 0;
}

std::string WordAt(int n, std::string_view text, const CharSet& delims) {
  int start = WordStart(n, text, delims);
  if (start == 0) return {};
  // Back from the 1-based position to an index: word 2 of ".;;lib;" starts at 4, so i is 3 and j
  // stops at 6.
  std::size_t i = static_cast<std::size_t>(start - 1);
  std::size_t j = i;
  while (j < text.size() && !delims.Contains(static_cast<unsigned char>(text[j]))) ++j;
  return std::string(text.substr(i, j - i));
}

std::string TextAt(const std::string* text) { return text ? *text : std::string(); }

bool HasExtension(std::string_view name) {
  // Only the last dot counts, and a separator after it means it belongs to a directory: "..\UNIT1"
  // has no extension. A dot at the very end counts as one, so "NAME." gets no default added.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    if (name[i] == '\\' || name[i] == '/') return false;
  }
  return true;
}

std::string WithDefaultExtension(std::string_view name, std::string_view ext) {
  if (name.empty() || HasExtension(name)) return std::string(name);
  std::string s(name);
  s += '.';
  s.append(ext.substr(0, 4));
  return s;
}

std::string FileNamePart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A colon is a delimiter too, so "C:UNIT1.PAS" gives "UNIT1.PAS". A path that ends in a
    // delimiter gives an empty name.
    if (IsPathDelimiter(path[i])) start = i + 1;
  }
  return std::string(path.substr(start));  // host file names may be longer than DOS allowed
}

std::string BaseNamePart(std::string_view path) {
  std::string name = FileNamePart(path);
  // Cuts at the first dot, while HasExtension looks at the last: "a/b.c.d" gives "b".
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string WithTrailingBackslash(std::string_view directory) {
  std::string s(directory);
  if (!s.empty()) {
    char last = s.back();
    // After "C:" a separator would turn the drive's current directory into its root, so a colon
    // counts as an ending.
    if (last != ':' && last != '\\' && last != '/') s += '/';
  }
  return s;
}

bool IsDirectory(std::string_view path) {
  // Asking the file system directly leaves the current directory untouched,
  // which is what the trial change into the directory and back achieved.
  return HostDirectoryExists(path);
}

std::string UpperText(std::string_view text) {
  std::string s(text);
  UpperInPlace(s);
  return s;
}

void UpperInPlace(std::string& text) {
  for (char& c : text) c = UpperChar(c);
}

namespace {
template <typename Map>
int Compare(std::string_view a, std::string_view b, Map map) {
  // The first differing byte decides; if the shared length is equal, the shorter text sorts first,
  // so "AB" before "ABC" gives 0. Bytes are compared unsigned, which puts codes from 128 up after
  // ASCII. The result is 0, 1 or 2, so it must not be tested as a boolean or by its sign.
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = map(a[i]);
    unsigned char y = map(b[i]);
    if (x != y) return x < y ? 0 : 2;
  }
  if (a.size() == b.size()) return 1;
  return a.size() < b.size() ? 0 : 2;
}
}  // namespace

int CompareStrings(std::string_view a, std::string_view b) {
  return Compare(a, b, [](char c) { return static_cast<unsigned char>(c); });
}

int CompareStringsNoCase(std::string_view a, std::string_view b) {
  return Compare(a, b, [](char c) { return static_cast<unsigned char>(UpperChar(c)); });
}

void DetabLineInto(std::string_view text, int tabSize, std::string& out) {
  // The buffer is cleared before text is read, so text must not be a view into out.
  out.clear();
  // Also guards the division by tabSize below.
  if (tabSize <= 0) return;
  for (char c : text) {
    if (out.size() >= 255) break;
    if (c == '\t') {
      // Columns count from the output so far: after "abc" with tabSize 8, next is (3 / 8 + 1) * 8
      // = 8, so five blanks follow. A tab at a stop moves a full tabSize.
      std::size_t next = (out.size() / tabSize + 1) * tabSize;
      // A tab that would pass 255 ends the line, and the text after it is dropped too, rather than
      // moved to a wrong column.
      if (next > 255) break;
      out.append(next - out.size(), ' ');
    } else {
      out += c;
    }
  }
}

std::string DetabLine(std::string_view text, int tabSize) {
  std::string out;
  DetabLineInto(text, tabSize, out);
  return out;
}

}  // namespace unitdocs
