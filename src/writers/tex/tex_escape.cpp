#include "writers/tex/tex_escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "writers/base/stand_ins.h"

namespace unitdocs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What a byte is written as in each kind of text: the byte itself or its
// escape. An entry is copied whole, Length counting.
struct Escape {
  char Text[15];
  std::uint8_t Length;
};
static_assert(sizeof(Escape) == 16);
using EscapeTable = std::array<Escape, 256>;

constexpr void SetEscape(EscapeTable& table, unsigned char c, std::string_view text) {
  Escape& escape = table[c];
  for (std::size_t i = 0; i < text.size(); ++i) escape.Text[i] = text[i];
  escape.Length = static_cast<std::uint8_t>(text.size());
}

constexpr EscapeTable MakeEscapeTable(TexText where) {
  EscapeTable table{};
  for (int c = 0; c < 0x100; ++c) {
    table[c].Text[0] = static_cast<char>(c);
    table[c].Length = 1;
  }
  // Control bytes (but the tab) as "\ctlsymb{N}", N in decimal.
  for (int c = 0; c < 0x20; ++c) {
    char text[14] = {'\\', 'c', 't', 'l', 's', 'y', 'm', 'b', '{'};
    std::size_t length = 9;
    if (c >= 10) text[length++] = static_cast<char>('0' + c / 10);
    text[length++] = static_cast<char>('0' + c % 10);
    text[length++] = '}';
    SetEscape(table, static_cast<unsigned char>(c), std::string_view(text, length));
  }
  SetEscape(table, 0x7F, "\\ctlsymb{127}");
  SetEscape(table, '\t', where == TexText::Unwrapped ? "{\\fs}" : " ");
  if (where == TexText::Unwrapped) SetEscape(table, ' ', "{\\fs}");
  SetEscape(table, '"', "$''$");
  for (char c : std::string_view("#$%&_{}")) {
    char text[10] = {'\\', 'p', 'r', 'o', 't', 'e', 'c', 't', '\\', c};
    SetEscape(table, static_cast<unsigned char>(c), std::string_view(text, 10));
  }
  SetEscape(table, '\'', "$'$");
  SetEscape(table, '<', "$<$");
  SetEscape(table, '>', "$>$");
  SetEscape(table, '|', where == TexText::Name ? "{\\barsymb}" : "$|$");
  if (where == TexText::Name) {
    SetEscape(table, '!', "{\\exclsymb}");
    SetEscape(table, '@', "{\\atsymb}");
  }
  SetEscape(table, '\\', "$\\setminus$");
  SetEscape(table, '^', "{\\hatsymb}");
  SetEscape(table, '`', "{\\gravesymb}");  // a curly quote in the text fonts
  SetEscape(table, '~', "$\\sim$");
  return table;
}

constexpr EscapeTable kEscapeTables[] = {
    MakeEscapeTable(TexText::Wrapped),
    MakeEscapeTable(TexText::Unwrapped),
    MakeEscapeTable(TexText::Name),
};

// For each kind of text, the bytes written as themselves (1) and those
// written as their escape (0).
using PlainTable = std::array<unsigned char, 256>;

constexpr PlainTable MakePlainTable(TexText where) {
  const EscapeTable& escapes = kEscapeTables[static_cast<int>(where)];
  PlainTable plain{};
  for (int c = 0; c < 0x100; ++c) plain[c] = escapes[c].Length == 1 && escapes[c].Text[0] == static_cast<char>(c);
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

namespace {

// The length of text's first run of bytes written as themselves, ASCII.
std::size_t PlainAsciiRun(std::string_view text, TexText where) {
  const unsigned char* plain = kAsciiPlainTables[static_cast<int>(where)].data();
  const char* data = text.data();
  auto isPlain = [plain, data](std::size_t i) { return plain[static_cast<unsigned char>(data[i])]; };
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4)
    if ((isPlain(i) & isPlain(i + 1) & isPlain(i + 2) & isPlain(i + 3)) == 0) break;
  while (i < text.size() && isPlain(i)) ++i;
  return i;
}

}  // namespace

bool IsPlainTexPiece(std::string_view text, TexText where) {
  return text.size() <= TexPieceLength && PlainAsciiRun(text, where) == text.size();
}

namespace {

// Escapes input from used into piece up to the piece's length; returns the
// bytes written. piece must hold TexPieceLength + 15 bytes.
std::size_t EscapeUpToLength(const char* data, std::size_t size, TexText where, std::size_t& used, char* piece) {
  const Escape* escapes = kEscapeTables[static_cast<int>(where)].data();
  const unsigned char* plain = kPlainTables[static_cast<int>(where)].data();
  auto isPlain = [plain, data](std::size_t i) { return plain[static_cast<unsigned char>(data[i])]; };
  std::size_t held = 0;
  auto escapeOne = [escapes, data, piece, &used, &held] {
    const Escape& escape = escapes[static_cast<unsigned char>(data[used++])];
    std::memcpy(piece + held, &escape, sizeof escape);
    held += escape.Length;
  };
  // Each byte as itself or as its escape; eight bytes written as themselves
  // go in one copy, and eight that are not all such are each written from
  // the table (a byte written as itself is its own entry), not tested again.
  while (used < size && held < TexPieceLength) {
    if (used + 8 <= size && held + 8 <= TexPieceLength) {
      if (isPlain(used) & isPlain(used + 1) & isPlain(used + 2) & isPlain(used + 3) & isPlain(used + 4) &
          isPlain(used + 5) & isPlain(used + 6) & isPlain(used + 7)) {
        std::memcpy(piece + held, data + used, 8);
        held += 8;
        used += 8;
        continue;
      }
      for (int i = 0; i < 8 && held < TexPieceLength; ++i) escapeOne();
      continue;
    }
    escapeOne();
  }
  return held;
}

// In running text a blank is kept at the end of the piece, before the "%":
// at the start of the next line TeX would drop it.
void KeepBlank(const char* data, std::size_t size, TexText where, std::size_t& used, char* piece, std::size_t& held) {
  if (used < size && where != TexText::Unwrapped && IsBlank(data[used])) {
    piece[held++] = ' ';
    ++used;
  }
}

}  // namespace

TexTextNeeds TexTextNeedsOf(std::string_view text, TexText where) {
  const std::size_t run = PlainAsciiRun(text, where);
  if (run == text.size()) return run <= TexPieceLength ? TexTextNeeds::Nothing : TexTextNeeds::Escaping;
  // What follows the run is escaped, unless a byte from 0x80 up asks for
  // conversion first: that alone is looked for, a word at a time.
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const bool ascii = stand_ins_detail::EveryWordPasses(text.substr(run), 0,
                                                       [](std::uint64_t word) { return word & kHighs; });
  return ascii ? TexTextNeeds::Escaping : TexTextNeeds::Conversion;
}

std::size_t EscapeAsciiTexPiece(std::string_view& input, TexText where, char* out) {
  const char* data = input.data();
  const std::size_t size = input.size();
  std::size_t used = 0;
  std::size_t held = EscapeUpToLength(data, size, where, used, out);
  KeepBlank(data, size, where, used, out, held);
  input.remove_prefix(used);
  if (!input.empty()) out[held++] = '%';
  return held;
}

void EscapeTexPiece(std::string_view& input, TexText where, std::string& out) {
  const char* data = input.data();
  const std::size_t size = input.size();
  // The piece is composed here and goes to out in one append; only a long
  // run of continuation bytes past the length needs more.
  char piece[192];
  std::size_t used = 0;
  std::size_t held = EscapeUpToLength(data, size, where, used, piece);
  // Then the rest of a character that began before the end.
  while (used < size && IsContinuationByte(data[used])) {
    if (held >= sizeof piece - 2) {
      out.append(piece, held);
      held = 0;
    }
    piece[held++] = data[used++];
  }
  KeepBlank(data, size, where, used, piece, held);
  input.remove_prefix(used);
  if (!input.empty()) piece[held++] = '%';
  out.append(piece, held);
}

}  // namespace unitdocs
