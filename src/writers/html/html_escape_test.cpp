/*
 * Compares both escaping functions with exact bytes: AppendHtmlText over all 256 byte values and
 * in mixed text, AppendAnchorName on a table of names.
 */
#include "writers/html/html_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace unitdocs {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  AppendHtmlText(text, out);
  return out;
}

TEST(HtmlEscape, EveryByteValue) {
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    std::string want = in;
    // The last byte carries the value: 4 gives E2 90 84.
    if (b < 32 && b != '\t') want = {'\xE2', '\x90', static_cast<char>(0x80 + b)};
    if (b == 127) want = "\xE2\x90\xA1";
    if (b == '&') want = "&amp;";
    if (b == '<') want = "&lt;";
    if (b == '>') want = "&gt;";
    if (b == '"') want = "&quot;";
    EXPECT_EQ(Escaped(in), want) << "byte " << b;
  }
}

TEST(HtmlEscape, MarkupInTextStaysText) {
  // The literal is split because a "9" right after \x04 would be read as part of the escape.
  EXPECT_EQ(Escaped("a<script>x&&y</script>\x04" "9\x05"),
            "a&lt;script&gt;x&amp;&amp;y&lt;/script&gt;\xE2\x90\x84" "9\xE2\x90\x85");
  EXPECT_EQ(Escaped("caf\xC3\xA9\tok"), "caf\xC3\xA9\tok");
  EXPECT_EQ(Escaped(""), "");
}

TEST(HtmlEscape, AnchorNames) {
  // The "-" is escaped as well, since it introduces the escapes: "x-y" must not look like one.
  const std::pair<std::string, std::string> cases[] = {
      {"Shapes.TShape.Draw", "Shapes.TShape.Draw"}, {"Max_Size9", "Max_Size9"}, {"a b", "a-20b"},
      {"x-y", "x-2Dy"},  {"\x8E" "ber", "-8Eber"}, {"<\"#%>", "-3C-22-23-25-3E"}, {"", ""},
  };
  for (const auto& [name, anchor] : cases) {
    std::string out;
    AppendAnchorName(name, out);
    EXPECT_EQ(out, anchor) << name;
  }
}

}  // namespace
}  // namespace unitdocs
