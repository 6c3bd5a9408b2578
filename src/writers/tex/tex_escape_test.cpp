#include "writers/tex/tex_escape.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace unitdocs
