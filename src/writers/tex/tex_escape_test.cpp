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
    bool Plain;
  } cases[] = {
      {"", TexText::Wrapped, true},
      {"Integer; a b:=(1)", TexText::Wrapped, true},
      {std::string(80, 'a'), TexText::Name, true},
      {std::string(81, 'a'), TexText::Wrapped, false},
      {"a b", TexText::Unwrapped, false},
      {"a!b@c", TexText::Wrapped, true},
      {"a!b", TexText::Name, false},
      {"a_b", TexText::Wrapped, false},
      {"a\tb", TexText::Wrapped, false},
      {"\x82", TexText::Wrapped, false},  // converted to UTF-8 first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainTexPiece(c.Text, c.Where), c.Plain) << c.Text;
    if (c.Plain) {
      EXPECT_EQ(Pieces(c.Text, c.Where), std::vector<std::string>{c.Text}) << c.Text;
    }
  }
}

}  // namespace
}  // namespace unitdocs
