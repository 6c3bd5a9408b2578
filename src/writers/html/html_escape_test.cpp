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

// Long texts are searched many bytes at a time: every byte value at every
// place of a text longer than two such runs, and two of them side by side.
TEST(HtmlEscape, EveryByteAtEveryPlace) {
  for (int b = 0; b < 256; ++b) {
    const std::string one = Escaped(std::string(1, static_cast<char>(b)));
    for (std::size_t at = 0; at < 40; ++at) {
      std::string in(40, 'x');
      in[at] = static_cast<char>(b);
      std::string want = std::string(at, 'x') + one + std::string(39 - at, 'x');
      ASSERT_EQ(Escaped(in), want) << "byte " << b << " at " << at;
      if (at + 1 < 40) {
        in[at + 1] = static_cast<char>(b);
        want = std::string(at, 'x') + one + one + std::string(38 - at, 'x');
        ASSERT_EQ(Escaped(in), want) << "bytes " << b << " at " << at;
      }
    }
  }
}

// A text said to stay as it is must be one that escaping leaves alone and
// that holds no byte a code page turns into something else. Texts are
// tested many bytes at a time: every byte value at every place of texts
// of every length up to past two such runs, beside a tab, which stays.
TEST(HtmlEscape, TextThatStaysAsIs) {
  for (int b = 0; b < 256; ++b) {
    const bool stays = b < 128 && Escaped(std::string(1, static_cast<char>(b))).size() == 1;
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string in(length, 'x');
        if (at > 0) in[at - 1] = '\t';
        in[at] = static_cast<char>(b);
        ASSERT_EQ(HtmlTextStaysAsIs(in), stays) << "byte " << b << " at " << at << " of " << length;
        std::string copy(length, '?');
        ASSERT_EQ(CopyIfStaysAsIs(in, copy.data()), stays) << "byte " << b << " at " << at << " of " << length;
        if (stays) {
          ASSERT_EQ(copy, in) << "byte " << b << " at " << at << " of " << length;
        }
      }
    }
  }
  EXPECT_TRUE(HtmlTextStaysAsIs(""));
  EXPECT_TRUE(CopyIfStaysAsIs("", nullptr));
  EXPECT_TRUE(HtmlTextStaysAsIs("procedure Draw(X, Y: Integer);\t{ at X, Y }"));
  EXPECT_FALSE(HtmlTextStaysAsIs("if A <> B then"));
}

TEST(HtmlEscape, AnchorNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"Shapes.TShape.Draw", "Shapes.TShape.Draw"}, {"Max_Size9", "Max_Size9"}, {"a b", "a-20b"},
      {"x-y", "x-2Dy"},  {"\x8E" "ber", "-8Eber"}, {"<\"#%>", "-3C-22-23-25-3E"}, {"", ""},
  };
  for (const auto& [name, anchor] : cases) {
    std::string out = "x.";
    AppendAnchorName(name, out);
    EXPECT_EQ(out, "x." + anchor) << name;
  }
  // Names are tested many bytes at a time: every byte value at every place
  // of names of every length up to past two such runs.
  for (int b = 0; b < 256; ++b) {
    const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == '.';
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string one = plain ? std::string(1, static_cast<char>(b)) : std::string{'-', kHex[b >> 4], kHex[b & 15]};
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string name(length, 'Q');
        name[at] = static_cast<char>(b);
        std::string out;
        AppendAnchorName(name, out);
        ASSERT_EQ(out, std::string(at, 'Q') + one + std::string(length - at - 1, 'Q'))
            << "byte " << b << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace unitdocs
