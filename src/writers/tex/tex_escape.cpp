#include "writers/tex/tex_escape.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace unitdocs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void AppendControl(unsigned char c, std::string& out) {
  char digits[4];
  auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(c)).ptr;
  out += "\\ctlsymb{";
  out.append(digits, end);
  out += '}';
}

void AppendEscaped(char c, TexText where, std::string& out) {
  switch (c) {
    case ' ':
    case '\t':
      if (where == TexText::Unwrapped) {
        out += "{\\fs}";
      } else {
        out += ' ';
      }
      return;
    case '"': out += "$''$"; return;
    case '#':
    case '$':
    case '%':
    case '&':
    case '_':
    case '{':
    case '}':
      out += "\\protect\\";
      out += c;
      return;
    case '\'': out += "$'$"; return;
    case '<':
    case '>':
      out += '$';
      out += c;
      out += '$';
      return;
    case '|':
      out += where == TexText::Name ? "{\\barsymb}" : "$|$";
      return;
    case '!':
    case '@':
      if (where == TexText::Name) {
        out += c == '!' ? "{\\exclsymb}" : "{\\atsymb}";
      } else {
        out += c;
      }
      return;
    case '\\': out += "$\\setminus$"; return;
    case '^': out += "{\\hatsymb}"; return;
    case '`': out += "{\\gravesymb}"; return;  // a curly quote in the text fonts
    case '~': out += "$\\sim$"; return;
    default: break;
  }
  unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) {
    AppendControl(byte, out);
  } else {
    out += c;
  }
}

// For each kind of text, the bytes written as themselves (1) and those that
// go through AppendEscaped (0).
using PlainTable = std::array<unsigned char, 256>;

constexpr PlainTable MakePlainTable(TexText where) {
  PlainTable plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = 1;
  for (int c = 0x80; c < 0x100; ++c) plain[c] = 1;
  for (unsigned char c : std::string_view("\"#$%&_{}'<>|\\^`~")) plain[c] = 0;
  if (where == TexText::Unwrapped) plain[' '] = 0;
  if (where == TexText::Name) plain['!'] = plain['@'] = 0;
  return plain;
}

constexpr PlainTable kPlainTables[] = {
    MakePlainTable(TexText::Wrapped),
    MakePlainTable(TexText::Unwrapped),
    MakePlainTable(TexText::Name),
};

// The same without the bytes from 0x80 up, which are converted before they are escaped.
constexpr PlainTable WithoutHighBytes(PlainTable plain) {
  for (int c = 0x80; c < 0x100; ++c) plain[c] = 0;
  return plain;
}

constexpr PlainTable kAsciiPlainTables[] = {
    WithoutHighBytes(kPlainTables[0]),
    WithoutHighBytes(kPlainTables[1]),
    WithoutHighBytes(kPlainTables[2]),
};
static_assert(static_cast<int>(TexText::Wrapped) == 0 && static_cast<int>(TexText::Unwrapped) == 1 &&
              static_cast<int>(TexText::Name) == 2);

}  // namespace

bool IsPlainTexPiece(std::string_view text, TexText where) {
  if (text.size() > TexPieceLength) return false;
  const unsigned char* plain = kAsciiPlainTables[static_cast<int>(where)].data();
  for (char c : text)
    if (plain[static_cast<unsigned char>(c)] == 0) return false;
  return true;
}

void EscapeTexPiece(std::string_view& input, TexText where, std::string& out) {
  const std::size_t start = out.size();
  const unsigned char* plain = kPlainTables[static_cast<int>(where)].data();
  const char* data = input.data();
  auto isPlain = [&](std::size_t i) { return plain[static_cast<unsigned char>(data[i])] != 0; };
  std::size_t used = 0;
  while (used < input.size()) {
    const std::size_t length = out.size() - start;
    if (length < TexPieceLength) {
      // Bytes written as themselves go in one copy, up to the piece's length.
      const std::size_t limit = std::min(input.size(), used + (TexPieceLength - length));
      std::size_t end = used;
      while (end + 4 <= limit && (isPlain(end) & isPlain(end + 1) & isPlain(end + 2) & isPlain(end + 3))) end += 4;
      while (end < limit && isPlain(end)) ++end;
      if (end != used) {
        out.append(data + used, end - used);
        used = end;
        continue;
      }
    } else if (!IsContinuationByte(data[used])) {
      if (where == TexText::Unwrapped || !IsBlank(data[used])) break;
      // Kept here before the "%": at the start of the next line TeX would drop it.
      out += ' ';
      ++used;
      break;
    }
    AppendEscaped(data[used], where, out);
    ++used;
  }
  input.remove_prefix(used);
  if (!input.empty()) out += '%';
}

}  // namespace unitdocs
