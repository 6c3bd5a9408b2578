/*
 * Checks, byte for byte in the stored topics, how comments in a unit's interface become help text,
 * links, See also tables or hidden stretches. A test queues a source with AddFile, calls Run for
 * the declaring and the writing pass, and only then reads results through Topic, TopicOfName or
 * IndexEntries. Topic numbers follow the order of declaration: the contents page takes 2 and unit
 * U takes 3, so the first name in the interface is 4. The markup table test needs no run and asks
 * Parser::MarkupKind directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parser/parser_test_run.h"

namespace unitdocs {
namespace {

using testing_support::ParserTestRun;

// The same byte opens and closes the stretch around a declaration or a See also title, so
// expectations use it in pairs.
const std::string E = "\x02";

std::string L(int topic, const std::string& text) {
  return "\x04" + std::to_string(topic) + "\x05" + text + "\x05";
}

// Leaves its stretch open: the caller appends the closing E. The link goes to topic 3, the unit.
std::string Const(const std::string& declaration) { return E + "Const " + L(3, "U") + "." + declaration; }

TEST(HelpComments, CleanedLinesAndTheFullStopOfAOneLineText) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\nconst\n"
            "  A = 1; { Returns the length }\n"
            "  B = 2; { Ends in punctuation! }\n"
            "  C = 3; { First line\n"
            "           second line }\n"
            "  D = 4; {- dashed}\n"
            "  F = 5; (* !bang *)\n"
            "  G = 6; {one}{two}\n"
            "implementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  const std::string help = E + "\r\n\r\n";
  // The blank before the closing brace gives way to a full stop here; B, which ends in
  // punctuation, and C, which has two lines, keep theirs.
  EXPECT_EQ(t.Topic(4), Const("A = 1; \r\n") + help + "Returns the length.\r\n");
  EXPECT_EQ(t.Topic(5), Const("B = 2; \r\n") + help + "Ends in punctuation! \r\n");
  EXPECT_EQ(t.Topic(6), Const("C = 3; \r\n") + help + "First line\r\nsecond line \r\n");
  EXPECT_EQ(t.Topic(7), Const("D = 4; \r\n") + help + "dashed.\r\n");
  // This stored line begins with a blank, unlike the others, which keeps it apart from commands
  // such as !NOWRAP that start a line with an exclamation mark.
  EXPECT_EQ(t.Topic(8), Const("F = 5; \r\n") + help + " !bang.\r\n");
  // A comment right behind another one is help text too.
  EXPECT_EQ(t.Topic(9), Const("G = 6; \r\n") + help + "one\r\ntwo\r\n\r\n\r\n");
}

TEST(HelpComments, LinksAndUnwrappedAndMarkedBlocks) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\ntype\n"
            "  TPoint = record X: Integer; end;\n"
            "const\n"
            "  K = 1;\n"
            "    { See #TPoint.X# and #Nothing# or ## here }\n"
            "    {#F}\n"
            "    {   x := 1;}\n"
            "    {#F}\n"
            "    {#M}\n"
            "    { Marked }\n"
            "    {#M}\n"
            "implementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // TPoint takes 4 and its field 5, which moves K to 6; the link expected below relies on this.
  ASSERT_EQ(t.TopicOfName("U.TPoint.X"), 5);
  EXPECT_EQ(t.Topic(6), Const("K = 1; \r\n") + E + "\r\n\r\nSee " + L(5, "TPoint.X") +
                            " and Nothing or ## here \r\n"
                            "!LINE\r\n!NOWRAP\r\n   x := 1;\r\n!LINE\r\n!WRAP\r\n\x03Marked \r\n\x03\r\n\r\n");
}

TEST(HelpComments, SeeAlsoListIsSortedWithoutRegardToCase) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\nconst\n"
            "  A = 1;\n"
            "  {#X tFoo Bar B}\n"
            "  (*#X Plain*)\n"
            "  TFoo = 2;\n"
            "implementation\nend.\n");
  // Names are padded to the longest one plus a blank, so B gets four blanks after it. The link
  // keeps the spelling tFoo although TFoo is declared.
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // A "#X" in a comment that opens with a parenthesis is plain help text.
  EXPECT_EQ(t.Topic(4), Const("A = 1; \r\n") + E + "\r\n\r\n#X Plain.\r\n" + "\r\n" + E + " See also:\r\n" + E +
                            "\r\n\r\n" + "B    \r\nBar  \r\n" + L(5, "tFoo") + " \r\n");
}

TEST(HelpComments, HiddenDeclarationsAreNeitherDeclaredNorWritten) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\nconst\n"
            "  A = 1;\n"
            "{#Z+}\n"
            "  Hidden1 = 2;\n"
            "{#T Secret topic}\n"
            "{#Z-}\n"
            "  B = 3;\n"
            "implementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.Topic(4), Const("A = 1; \r\n") + E);
  // Hidden1 uses up no number, so B follows A directly. As the last declaration before
  // IMPLEMENTATION, B ends with two line ends even without help text.
  EXPECT_EQ(t.Topic(5), Const("B = 3; \r\n") + E + "\r\n\r\n");
  EXPECT_EQ(t.Topic(6), "<none>");
  EXPECT_EQ(t.TopicOfName("Hidden1"), -1);
  EXPECT_EQ(t.TopicOfName("Secret"), -1);
  EXPECT_EQ(t.IndexEntries(), "A/U/4\nB/U/5\nContents/U.TXT/2\nU/Unit/3\n");
}

TEST(HelpComments, LongLinesAreCutWithoutSplittingAUtf8Character) {
  // The limit is 80 bytes and the box character has three: after 79 x's, code page 437 keeps its
  // first byte, while UTF-8 drops the whole character and stores 79.
  const std::string x79(79, 'x');
  const std::string box = "\xE2\x94\x80";
  struct Case {
    CodePageCode page;
    std::string line;  // the help line as stored
  } cases[] = {
      {CodePage437, x79 + "\xE2"},  // bytes are bytes
      {CodePageUtf8, x79},
  };
  for (const Case& c : cases) {
    ParserTestRun t;
    t.settings.SourceCodePage = c.page;
    t.AddFile("U.PAS", "unit U;\ninterface\nconst\n  A = 1; { first\n" + x79 + box + "yz }\nimplementation\nend.\n");
    ASSERT_EQ(t.Run(), -1) << t.console.str();
    EXPECT_EQ(t.Topic(4), Const("A = 1; \r\n") + E + "\r\n\r\nfirst\r\n" + c.line + "\r\n\r\n\r\n") << CodePageName(c.page);
  }
}

TEST(HelpComments, ListsKeepTheirLimits) {
  std::string source = "unit U;\ninterface\nconst\n  A = 1;\n";
  for (int i = 1; i <= 55; ++i) source += "  { L" + std::to_string(i) + " }\n";
  source += "  B = 2;\n";
  // Ten comments of 21 names make 210, so the limit of 200 falls inside the last one, which holds
  // N190 to N210.
  for (int comment = 0; comment < 10; ++comment) {
    source += "  {#X";
    for (int i = 1; i <= 21; ++i) source += " N" + std::to_string(comment * 21 + i);
    source += "}\n";
  }
  source += "implementation\nend.\n";
  ParserTestRun t;
  t.AddFile("U.PAS", source);
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  std::string lines;
  for (int i = 1; i <= 50; ++i) lines += "L" + std::to_string(i) + " \r\n";
  EXPECT_EQ(t.Topic(4), Const("A = 1; \r\n") + E + "\r\n\r\n" + lines);
  const std::string b = t.Topic(5);
  // None of the names is declared, so each stands as plain text on a line of its own.
  std::size_t entries = 0;
  for (std::size_t at = b.find("\nN"); at != std::string::npos; at = b.find("\nN", at + 1)) ++entries;
  EXPECT_EQ(entries, 200u);
  EXPECT_NE(b.find("\nN200 "), std::string::npos);
  EXPECT_EQ(b.find("N201"), std::string::npos);
  // The literal is split because "\x040" would be read as one hex escape.
  EXPECT_EQ(b.find("\x04" "0\x05"), std::string::npos);  // no link to topic 0
}

// The markup word must directly follow the opening delimiter, so a blank before # makes the
// comment plain; the case of the letter does not matter.
TEST(HelpComments, MarkupIsInBraceCommentsAndHidingInBothForms) {
  const std::pair<const char*, Parser::MarkupCode> cases[] = {
      {"{#X A B}", Parser::MarkupSeeAlso}, {"{#t Name}", Parser::MarkupTopic},
      {"{#Z+}", Parser::MarkupHide},       {"(*#Z+*)", Parser::MarkupHide},
      {"(*#z-*)", Parser::MarkupHide},     {"(*#X A*)", Parser::MarkupPlain},
      {"(*#T A*)", Parser::MarkupPlain},   {"(* #Z+*)", Parser::MarkupPlain},
      {"{ #Z+}", Parser::MarkupPlain},     {"(*#", Parser::MarkupPlain},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(Parser::MarkupKind(text), kind) << text;
}

TEST(HelpComments, ATopicCommentNeedsAName) {
  ParserTestRun t;
  t.AddFile("U.PAS", "unit U;\ninterface\n{#T   }\nimplementation\n");
  ::testing::internal::CaptureStdout();
  // The error ends the run early and Run returns its exit code. The message goes to standard
  // output, not to t.console, so capturing has to start before Run.
  EXPECT_EQ(t.Run(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Topic name expected\n");
}

}  // namespace
}  // namespace unitdocs
