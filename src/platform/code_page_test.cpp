/*
 * Tables of cases check how code page names are read, how bytes convert to UTF-8 and where UTF-8
 * text is cut; two further tests run all 256 byte values and a long text through the converter.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace unitdocs {
namespace {

// "CP" alone is no prefix, because a prefix is removed only when something follows it. "437 "
// fails on its length.
TEST(CodePage, NamesAreReadWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::optional<CodePageCode> page;
  };
  const Case cases[] = {
      {"437", CodePage437},   {"cp850", CodePage850}, {"CP866", CodePage866}, {"1252", CodePage1252},
      {"utf-8", CodePageUtf8}, {"UTF8", CodePageUtf8}, {"", std::nullopt},    {"CP", std::nullopt},
      {"1251", std::nullopt},  {"437 ", std::nullopt}, {"UTF-16", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageNamed(c.name), c.page) << c.name;
  EXPECT_EQ(CodePageName(CodePageUtf8), "UTF-8");
}

TEST(CodePage, ConvertsEachPageToUtf8) {
  struct Case {
    CodePageCode page;
    std::string_view source;
    std::string_view utf8;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\xFFb" would
  // be one escape. Broken UTF-8 gives one U+FFFD per byte, so the two bytes E2 82 give two.
  const Case cases[] = {
      {CodePage437, "\xDA\xC4\xBF\xB3 \x82\xE1", "┌─┐│ éß"},
      {CodePage437, "\x01\x0C\x7F plain", "\x01\x0C\x7F plain"},  // control bytes are the writer's
      {CodePage850, "\x9B\xD5\xC9", "øı╔"},
      {CodePage866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {CodePage1252, "\x80\x81\xE9\x9D", "€\xEF\xBF\xBD" "é\xEF\xBF\xBD"},  // 0x81, 0x9D are undefined
      {CodePageUtf8, "€ é", "€ é"},
      {CodePageUtf8, "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {CodePageUtf8, "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short at the end
      {CodePageUtf8, "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
  };
  for (const Case& c : cases) {
    Utf8Converter converter(c.page);
    ASSERT_TRUE(converter.IsOpen()) << CodePageName(c.page) << ": " << converter.OpenError();
    EXPECT_EQ(converter.Convert(c.source), c.utf8) << CodePageName(c.page) << " " << c.source;
    // The "x" shows that AppendTo keeps what the string already holds.
    std::string appended = "x";
    converter.AppendTo(c.source, appended);
    EXPECT_EQ(appended, "x" + std::string(c.utf8));
  }
}

TEST(CodePage, EveryByteOfTheDosPagesHasItsOwnCharacter) {
  std::string all;
  // The string includes byte 0, so its length must come from the string and not from a terminator.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (CodePageCode page : {CodePage437, CodePage850, CodePage866}) {
    Utf8Converter converter(page);
    std::string_view utf8 = converter.Convert(all);
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string_view::npos) << CodePageName(page);
    std::size_t characters = 0;
    // Counts characters by skipping continuation bytes, those whose top two bits are 10.
    for (char c : utf8)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    EXPECT_EQ(characters, 256u) << CodePageName(page);
  }
}

TEST(CodePage, Utf8CutsKeepCharactersWhole) {
  struct Case {
    std::string_view text;
    std::size_t max;
    std::size_t cut;
  };
  // With max 4 the box character's bytes at 4 and 3 are continuations, so the cut moves back to 2.
  // In the last case three steps back still land on a continuation byte, and the cut returns to
  // max.
  const Case cases[] = {
      {"abc", 5, 3},
      {"ab\xE2\x94\x80", 3, 2},       // the box character would lose two bytes
      {"ab\xE2\x94\x80", 4, 2},
      {"ab\xE2\x94\x80" "c", 5, 5},   // cut after the character
      {"a\x80\x80\x80\x80\x80", 4, 4},  // no character to keep whole
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CutLength(c.text, c.max), c.cut) << c.text << " " << c.max;
}

TEST(CodePage, LongTextConvertsWhole) {
  std::string source(100000, '\xC4');
  source += "end";
  Utf8Converter converter(CodePage437);
  std::string_view first = converter.Convert(source);
  // Each 0xC4 becomes three bytes, the most a source byte can give, and "end" stays three: 300,003
  // in all.
  ASSERT_EQ(first.size(), 3 * 100000u + 3);
  EXPECT_EQ(first.substr(0, 3), "─");
  EXPECT_EQ(first.substr(first.size() - 3), "end");
  // This call overwrites the buffer that first points into, so the checks on first have to come
  // before it.
  EXPECT_EQ(converter.Convert("\xB3"), "│");  // the buffer is reused
}

}  // namespace
}  // namespace unitdocs
