/*
 * Checks the string helpers through small literal cases, many of them at the edges: empty input,
 * the 16-bit limits, dots in directory names, the end of the case table and the 255-character
 * limit of tab expansion. The cases need no files and no set-up.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

namespace unitdocs {
namespace {

TEST(Strings, ParseInteger) {
  struct Case {
    const char* text;
    bool ok;
    // The number when ok is true, otherwise the 1-based position where parsing stopped: "12a"
    // gives 3.
    int value;
  } cases[] = {
      {"12 ", true, 12}, {"0CH", true, 12},  {"0x0C", true, 12}, {"0X0c", true, 12},
      {"$8", true, 8},   {"8H", true, 8},    {"8h", true, 8},    {"-5", true, -5},
      {"+7", true, 7},   {"12a", false, 3},  {"x", false, 1},    {"", false, 1},
      {"H", false, 1},   {"32767", true, 32767}, {"-32768", true, -32768},
      {"$FFFF", true, -1}, {"1 2", false, 2},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a parse that stored nothing would show.
    std::int16_t v = 99;
    EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  std::int16_t v = 0;
  // The fifth digit takes the number past 32768, so it is refused there.
  EXPECT_FALSE(ParseInteger("40000", v));
}

TEST(Strings, PathParts) {
  EXPECT_EQ(WithDefaultExtension("..\\UNIT1", "PAS"), "..\\UNIT1.PAS");
  EXPECT_EQ(WithDefaultExtension("UNIT1.INC", "PAS"), "UNIT1.INC");
  // The dot here belongs to the directory and must not pass for an extension.
  EXPECT_EQ(WithDefaultExtension("DIR.X\\UNIT1", "PAS"), "DIR.X\\UNIT1.PAS");
  EXPECT_EQ(WithDefaultExtension("dir.x/unit1", "PAS"), "dir.x/unit1.PAS");
  EXPECT_EQ(WithDefaultExtension("", "PAS"), "");
  // The default extension is cut to four characters.
  EXPECT_EQ(WithDefaultExtension("A", "LONGER"), "A.LONG");
  EXPECT_EQ(FileNamePart("C:UNIT1.PAS"), "UNIT1.PAS");
  EXPECT_EQ(FileNamePart("src/sub/unit1.pas"), "unit1.pas");
  EXPECT_EQ(FileNamePart("UNIT1"), "UNIT1");
  // Longer than a DOS name could be, and it must come back whole.
  EXPECT_EQ(FileNamePart("d/" + std::string(100, 'n') + ".pas"), std::string(100, 'n') + ".pas");
  EXPECT_EQ(BaseNamePart("C:\\SRC\\UNIT1.PAS"), "UNIT1");
  EXPECT_EQ(BaseNamePart("a/b.c.d"), "b");
  EXPECT_EQ(WithTrailingBackslash(""), "");
  EXPECT_EQ(WithTrailingBackslash("C:"), "C:");
  EXPECT_EQ(WithTrailingBackslash("C:\\SRC\\"), "C:\\SRC\\");
  // The separator added is the host's "/", though a backslash already there is accepted.
  EXPECT_EQ(WithTrailingBackslash("src"), "src/");
  EXPECT_EQ(WithTrailingBackslash("src/"), "src/");
}

TEST(Strings, CompareAndCase) {
  EXPECT_EQ(CompareStrings("AB", "ABC"), 0);
  EXPECT_EQ(CompareStrings("ABC", "AB"), 2);
  // Bytewise, "b" is 98 and "B" is 66, so the lower-case letter sorts last.
  EXPECT_EQ(CompareStrings("b", "B"), 2);
  EXPECT_EQ(CompareStrings("B", "B"), 1);
  EXPECT_EQ(CompareStringsNoCase("b", "B"), 1);
  // Only folding gives 0 here: "A" sorts before "Z", while the byte of "a" is above that of "Z".
  EXPECT_EQ(CompareStringsNoCase("a", "Z"), 0);
  EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(129))), 154);
  EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(164))), 165);
  // 166 is the first code past the letter table and must map to itself.
  EXPECT_EQ(static_cast<unsigned char>(UpperChar(static_cast<char>(166))), 166);
  EXPECT_EQ(UpperText("abc_Z9{"), "ABC_Z9{");
}

TEST(Strings, DetabLine) {
  EXPECT_EQ(DetabLine("\tX", 8), "        X");
  EXPECT_EQ(DetabLine("abc\tX", 8), "abc     X");
  // Each tab is measured from the output: "a" is filled to column 3, then "b" to column 6.
  EXPECT_EQ(DetabLine("a\tb\tc", 3), "a  b  c");
  EXPECT_EQ(DetabLine("\tX", 0), "");
  // Never more than 255 characters, and a tab that would pass 255 stops it.
  EXPECT_EQ(DetabLine(std::string(300, 'x'), 8).size(), 255u);
  // From 250 the next stop is (250 / 8 + 1) * 8 = 256, past the limit, so neither blanks nor the
  // "y" are added.
  EXPECT_EQ(DetabLine(std::string(250, 'x') + "\ty", 8), std::string(250, 'x'));
}

TEST(Strings, WordsAndPadding) {
  CharSet semi(";");
  EXPECT_EQ(CountWords(".;;lib;", semi), 2);
  EXPECT_EQ(WordAt(2, ".;;lib;", semi), "lib");
  // The empty stretch between the two semicolons is no word, so the second word is "lib", at
  // position 4.
  EXPECT_EQ(WordStart(2, ".;;lib;", semi), 4);
  EXPECT_EQ(WordAt(3, ".;;lib;", semi), "");
  EXPECT_EQ(WordStart(3, ".;;lib;", semi), 0);
  EXPECT_EQ(PadBlanks("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcde", '.', 3), "abcde");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(TrimBoth(" \t a b \r\n"), "a b");
  EXPECT_EQ(HexWordText(0xBEEF), "BEEF");
  EXPECT_EQ(HexWordText(10), "000A");
  EXPECT_EQ(IntText(-42), "-42");
  EXPECT_EQ(TextAt(nullptr), "");
}

}  // namespace
}  // namespace unitdocs
