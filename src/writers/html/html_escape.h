#pragma once
// Text for HTML. Source text reaches the page only through these functions:
// the characters that HTML reads as markup become character references, and
// control bytes become visible stand-ins, so that no byte of a unit can
// start a tag, an entity or a script.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "writers/base/stand_ins.h"

namespace unitdocs {

/// Appends utf8 to out with &, <, > and " as character references, every
/// control byte (0 to 31 but the tab, and 127) as the Unicode control
/// picture of its value (U+2400 to U+241F, U+2421), and the rest as it is.
void AppendHtmlText(std::string_view utf8, std::string& out);

/// True when text is ASCII that AppendHtmlText appends as it is (no control
/// byte but the tab, no markup character), which every code page's
/// conversion to UTF-8 leaves as it is too.
bool HtmlTextStaysAsIs(std::string_view text);

namespace html_escape_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bits of the bytes of word that may not stay as they are: a
// control byte (the tab too, which stays), a byte from 0x7F up, and the four
// of markup ('<' and '>' differ in one bit alone, as do '"' and '&'). None
// is set when every byte stays; the borrows and carries of the sums can set
// a false one only beside a true one.
constexpr std::uint64_t MaybeReplaced(std::uint64_t word) {
  auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t control = (word - 0x20 * kOnes) & ~word;
  const std::uint64_t high = (word + kOnes) | word;
  const std::uint64_t angle = zeros((word | 0x02 * kOnes) ^ ('>' * kOnes));
  const std::uint64_t ampQuote = zeros((word | 0x04 * kOnes) ^ ('&' * kOnes));
  return ((control | high) & kHighs) | angle | ampQuote;
}

/// CopyIfStaysAsIs for 8 bytes and more.
bool CopyLongIfStaysAsIs(std::string_view text, char* to);
/// CopyIfStaysAsIs tested byte by byte.
bool CopyIfEveryByteStays(std::string_view text, char* to);

}  // namespace html_escape_detail

/// HtmlTextStaysAsIs(text), and text copied to `to` (room for text.size()
/// bytes) when true; when false, `to` may hold some of the bytes. Most
/// texts are short, which are tested here in one word.
inline bool CopyIfStaysAsIs(std::string_view text, char* to) {
  using namespace html_escape_detail;
  const char* const at = text.data();
  const std::size_t count = text.size();
  if (count >= 8) return CopyLongIfStaysAsIs(text, to);
  // A refused byte may be a tab, which stays.
  return stand_ins_detail::CopyShortIfPasses(at, count, to, 'a' * kOnes, MaybeReplaced) ||
         CopyIfEveryByteStays(text, to);
}

/// True when AppendAnchorName appends name as it is.
bool AnchorNameStaysAsIs(std::string_view name);

/// Appends name as a fragment identifier: ASCII letters, digits, "_" and "."
/// as they are, every other byte as "-" and two upper-case hexadecimal
/// digits. The result needs no escaping in an id or an href.
void AppendAnchorName(std::string_view name, std::string& out);

}  // namespace unitdocs
