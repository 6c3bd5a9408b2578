#include "writers/tex/tex_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitdocs {
namespace {

/// Every piece of text, in order.
std::vector<std::string> Pieces(std::string_view text, bool blanksAsSpaces) {
  std::vector<std::string> pieces;
  do {
    std::string piece;
    EscapeTexPiece(text, blanksAsSpaces, piece);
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
      {"~", "$\\sim$"},
      {"a b", "a b"},
      {"x:=1;[@]\x82", "x:=1;[@]\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.in, false), std::vector<std::string>{c.out}) << c.in;
  EXPECT_EQ(Pieces("a b", true), std::vector<std::string>{"a{\\fs}b"});
}

TEST(TexEscape, LongTextIsCutIntoPiecesEndingInPercent) {
  const std::string a80(80, 'a');
  EXPECT_EQ(Pieces(std::string(200, 'a'), false), (std::vector<std::string>{a80 + "%", a80 + "%", std::string(40, 'a')}));
  EXPECT_EQ(Pieces(a80, false), std::vector<std::string>{a80});
  // The length is tested before each character, so an escape is never split
  // and may carry the piece past 80.
  EXPECT_EQ(Pieces(std::string(79, 'a') + "\"b", false),
            (std::vector<std::string>{std::string(79, 'a') + "$''$%", "b"}));
  EXPECT_EQ(Pieces("", false), std::vector<std::string>{""});
}

}  // namespace
}  // namespace unitdocs
