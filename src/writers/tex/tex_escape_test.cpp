#include "writers/tex/tex_escape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace unitdocs {
namespace {

/// Every piece of text, in order.
std::vector<std::string> Pieces(std::string_view text, TexText where = TexText::Wrapped) {
  std::vector<std::string> pieces;
  do {
    std::string piece;
    EscapeTexPiece(text, where, piece);
    pieces.push_back(piece);
  } while (!text.empty());
  return pieces;
}

TEST(TexEscape, Characters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a_b", "a\\protect\\_b"},
      {"#$%&_{}", "\\protect\\#\\protect\\$\\protect\\%\\protect\\&\\protect\\_\\protect\\{\\protect\\}"},
      {"\"x\"", "$''$x$''$"},
      {"'", "$'$"},
      {"<>|", "$<$$>$$|$"},
      {"\\", "$\\setminus$"},
      {"^", "{\\hatsymb}"},
      {"`", "{\\gravesymb}"},
      {"~", "$\\sim$"},
      {"a b", "a b"},
      {"x:=1;[@]\x82", "x:=1;[@]\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.in), std::vector<std::string>{c.out}) << c.in;
  EXPECT_EQ(Pieces("a b\tc", TexText::Unwrapped), std::vector<std::string>{"a{\\fs}b{\\fs}c"});
}

TEST(TexEscape, NoSourceByteActsAsTexInput) {
  // Control bytes show as a stand-in; makeindex's own characters are
  // commands in names, which reach the index.
  struct Case {
    std::string in;
    TexText where;
    const char* out;
  } cases[] = {
      {std::string("\0\x01\x0C\x1B\x1F\x7F", 6), TexText::Wrapped,
       "\\ctlsymb{0}\\ctlsymb{1}\\ctlsymb{12}\\ctlsymb{27}\\ctlsymb{31}\\ctlsymb{127}"},
      {"a\tb", TexText::Wrapped, "a b"},
      {"\x0C", TexText::Name, "\\ctlsymb{12}"},
      {"a!b@c|d\"", TexText::Name, "a{\\exclsymb}b{\\atsymb}c{\\barsymb}d$''$"},
      {"a!b@c|d", TexText::Wrapped, "a!b@c$|$d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.in, c.where), std::vector<std::string>{c.out}) << c.in;
}

// Which bytes are escaped in each kind of text, all 256 of them: the
// controls, the delete, TeX's specials, and the kind's own; the bytes from
// 0x80 up (UTF-8) are themselves.
TEST(TexEscape, EveryByteIsItselfUnlessItIsSpecial) {
  const std::string specials = "\"#$%&'<>\\^_`{|}~\x7F";
  for (TexText where : {TexText::Wrapped, TexText::Unwrapped, TexText::Name}) {
    std::string expected = specials + (where == TexText::Unwrapped ? " " : where == TexText::Name ? "!@" : "");
    for (int c = 0; c < 0x20; ++c) expected += static_cast<char>(c);  // the tab is a blank
    std::string escaped;
    for (int c = 0; c < 0x100; ++c) {
      const std::string text(1, static_cast<char>(c));
      if (Pieces(text, where) != std::vector<std::string>{text}) escaped += text;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(escaped.begin(), escaped.end());
    EXPECT_EQ(escaped, expected) << static_cast<int>(where);
  }
}

TEST(TexEscape, LongTextIsCutIntoPiecesEndingInPercent) {
  const std::string a80(80, 'a');
  EXPECT_EQ(Pieces(std::string(200, 'a')), (std::vector<std::string>{a80 + "%", a80 + "%", std::string(40, 'a')}));
  EXPECT_EQ(Pieces(a80), std::vector<std::string>{a80});
  // The length is tested before each character, so an escape is never split
  // and may carry the piece past 80.
  EXPECT_EQ(Pieces(std::string(79, 'a') + "\"b"),
            (std::vector<std::string>{std::string(79, 'a') + "$''$%", "b"}));
  // The length counts written bytes: after "\protect\_" (10) a run of
  // plain letters fills the piece with 70 of them.
  EXPECT_EQ(Pieces("_" + std::string(100, 'a')),
            (std::vector<std::string>{"\\protect\\_" + std::string(70, 'a') + "%", std::string(30, 'a')}));
  EXPECT_EQ(Pieces(""), std::vector<std::string>{""});
  // A piece never ends inside a UTF-8 character.
  const std::string box = "\xE2\x94\x80";  // one character of three bytes
  EXPECT_EQ(Pieces(std::string(79, 'a') + box + "b"), (std::vector<std::string>{std::string(79, 'a') + box + "%", "b"}));
  // In running text a blank that would open a piece ends the one before.
  EXPECT_EQ(Pieces(a80 + " b"), (std::vector<std::string>{a80 + " %", "b"}));
  EXPECT_EQ(Pieces(a80 + " b", TexText::Unwrapped), (std::vector<std::string>{a80 + "%", "{\\fs}b"}));
}

TEST(TexEscape, PlainPiecesAreTheirOwnEscape) {
  struct Case {
    std::string Text;
    TexText Where;
    TexTextNeeds Needs;
  } cases[] = {
      {"", TexText::Wrapped, TexTextNeeds::Nothing},
      {"Integer; a b:=(1)", TexText::Wrapped, TexTextNeeds::Nothing},
      {std::string(80, 'a'), TexText::Name, TexTextNeeds::Nothing},
      {std::string(81, 'a'), TexText::Wrapped, TexTextNeeds::Escaping},
      {"a b", TexText::Unwrapped, TexTextNeeds::Escaping},
      {"a!b@c", TexText::Wrapped, TexTextNeeds::Nothing},
      {"a!b", TexText::Name, TexTextNeeds::Escaping},
      {"a_b", TexText::Wrapped, TexTextNeeds::Escaping},
      {"a\tb", TexText::Wrapped, TexTextNeeds::Escaping},
      {"\x82", TexText::Wrapped, TexTextNeeds::Conversion},  // converted to UTF-8 first
      {"a_b c\x82", TexText::Wrapped, TexTextNeeds::Conversion},
      {std::string(100, 'a') + "\xC4", TexText::Name, TexTextNeeds::Conversion},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainTexPiece(c.Text, c.Where), c.Needs == TexTextNeeds::Nothing) << c.Text;
    EXPECT_EQ(TexTextNeedsOf(c.Text, c.Where), c.Needs) << c.Text;
    if (c.Needs == TexTextNeeds::Nothing) {
      EXPECT_EQ(Pieces(c.Text, c.Where), std::vector<std::string>{c.Text}) << c.Text;
    }
  }
}

// A byte from 0x80 up asks for conversion wherever it lies after the first
// byte that is escaped: in the same word, in a later one, or among the last
// few bytes.
TEST(TexEscape, HighBytesAfterAnEscapeAskForConversion) {
  for (std::size_t length : {2u, 3u, 5u, 8u, 9u, 16u, 17u, 23u, 90u}) {
    for (std::size_t escaped = 0; escaped < length; ++escaped) {
      for (std::size_t high = 0; high <= length; ++high) {
        if (high == escaped) continue;
        std::string text(length, 'a');
        text[escaped] = '_';
        if (high < length) text[high] = '\xC4';
        const TexTextNeeds expected = high < length ? TexTextNeeds::Conversion : TexTextNeeds::Escaping;
        EXPECT_EQ(TexTextNeedsOf(text, TexText::Wrapped), expected) << length << " " << escaped << " " << high;
      }
    }
  }
}

// ASCII text gives the same pieces on the stack as in a string: escapes,
// cuts at the length, a blank kept before the "%", control bytes.
TEST(TexEscape, AsciiPiecesOnTheStackAreThePieces) {
  const std::string texts[] = {
      "", "a_b", "#$%&_{}\"'<>|\\^`~", std::string(200, 'a'), std::string(79, 'a') + "\"b",
      "_" + std::string(100, 'a'), std::string(80, 'a') + " b", std::string("\0\x01\x7F\tx", 5),
      std::string(30, '_') + std::string(30, ' ') + std::string(30, 'x'),
  };
  for (const std::string& text : texts) {
    for (TexText where : {TexText::Wrapped, TexText::Unwrapped, TexText::Name}) {
      std::vector<std::string> pieces;
      std::string_view input = text;
      do {
        char piece[TexAsciiPieceRoom];
        const std::size_t length = EscapeAsciiTexPiece(input, where, piece);
        ASSERT_LE(length, TexAsciiPieceRoom);
        pieces.emplace_back(piece, length);
      } while (!input.empty());
      EXPECT_EQ(pieces, Pieces(text, where)) << text;
    }
  }
}

// The pieces of text built a byte at a time from the escape of each byte
// alone: a piece takes bytes while it is shorter than the length, then the
// rest of a UTF-8 character, then in running text a blank, then "%" when
// text remains.
std::vector<std::string> PiecesByteByByte(std::string_view text, TexText where) {
  std::vector<std::string> pieces;
  std::size_t i = 0;
  do {
    std::string piece;
    while (i < text.size() && piece.size() < TexPieceLength) piece += Pieces(text.substr(i++, 1), where)[0];
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) piece += text[i++];
    if (i < text.size() && where != TexText::Unwrapped && (text[i] == ' ' || text[i] == '\t')) {
      piece += ' ';
      ++i;
    }
    if (i < text.size()) piece += '%';
    pieces.push_back(piece);
  } while (i < text.size());
  return pieces;
}

// Texts around the sizes where the escaping changes its ways (blocks of 16
// bytes, 32 bytes, one piece), with escapes, runs of them, blanks, control
// and high bytes at every distance: every way of escaping gives the pieces
// that the bytes give one at a time, and none reads or writes past its
// buffer (the buffers are exactly as long as they must be, for the
// sanitizer and valgrind to see).
TEST(TexEscape, EveryWayGivesThePiecesOfTheBytes) {
  const char alphabet[] = {'a', 'a', 'a', 'Z', '0', ';', '_', ' ', '\t', '\\', '"', '!', '@', '{', '~',
                           '\x01', '\x7F', '=', '[', static_cast<char>(0xC4), static_cast<char>(0x80)};
  std::uint32_t seed = 12345;
  auto random = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  std::vector<std::string> texts;
  for (std::size_t length = 1; length <= 100; ++length) {
    for (int n = 0; n < 12; ++n) {
      std::string text;
      // Some texts are mostly plain, some mostly escapes; a few have no high byte only by chance.
      const std::uint32_t spread = n % 3 == 0 ? 19 : n % 3 == 1 ? 3 : sizeof alphabet - 2;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[random(spread)];
      texts.push_back(text);
    }
  }
  // Every byte at the places where blocks begin and end.
  for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 80u, 81u}) {
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      for (int c = 0; c < 256; ++c) {
        std::string text(length, 'x');
        text[at] = static_cast<char>(c);
        texts.push_back(text);
      }
    }
  }
  for (const std::string& text : texts) {
    const std::vector<char> input(text.begin(), text.end());
    const std::string_view view(input.data(), input.size());
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    for (TexText where : {TexText::Wrapped, TexText::Unwrapped, TexText::Name}) {
      const std::vector<std::string> expected = PiecesByteByByte(text, where);
      ASSERT_EQ(Pieces(view, where), expected) << text;
      std::vector<char> out(TexAsciiTextRoom(view.size()));
      const std::size_t length = EscapeAsciiTexText(view, where, out.data());
      EXPECT_EQ(TexTextNeedsOf(view, where) == TexTextNeeds::Conversion, !ascii) << text;
      if (!ascii) {
        EXPECT_EQ(length, TexNeedsConversion) << text;
        continue;
      }
      std::string joined;
      for (const std::string& piece : expected) joined += (joined.empty() ? "" : "\r\n") + piece;
      ASSERT_NE(length, TexNeedsConversion) << text;
      EXPECT_EQ(std::string(out.data(), length), joined) << text;
      std::vector<std::string> pieces;
      std::string_view rest = view;
      do {
        std::vector<char> piece(TexAsciiPieceRoom);
        pieces.emplace_back(piece.data(), EscapeAsciiTexPiece(rest, where, piece.data()));
      } while (!rest.empty());
      EXPECT_EQ(pieces, expected) << text;
    }
  }
}

}  // namespace
}  // namespace unitdocs
