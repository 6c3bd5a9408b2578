/*
 * Feeds short Pascal units to the parser and checks the topics, index entries and error reports
 * that come out. A test adds U.PAS to a ParserTestRun, runs it, and then reads the results by
 * topic number. The numbers follow the source: 2 is the contents, 3 the unit, and the declared
 * names start at 4, so a name added to a source shifts the numbers after it. The small string
 * helpers build the expected .TXT markup.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_test_run.h"

namespace unitdocs {
namespace {

using testing_support::ParserTestRun;

const std::string E = "\x02";  // emphasis on or off

// A link in .TXT form: the topic number stands between the two control bytes, and the shown text
// runs up to a second \x05.
std::string L(int topic, const std::string& text) {
  return "\x04" + std::to_string(topic) + "\x05" + text + "\x05";
}

// The link goes to topic 2, which the index lists as the contents of the help file.
std::string UnitHeading(const std::string& unit, const std::string& file = "U") {
  return E + "Unit " + unit + " (in " + L(2, file) + " help file)\r\n" + E;
}

std::string Heading(const std::string& title) { return "\r\n\r\n" + E + title + "\r\n" + E + "\r\n\r\n"; }

TEST(Declarations, ConstantsEchoTheirSourceWithNormalisedSpacing) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "const\n"
            "  MaxLen = 80; { Maximum length }\n"
            "  X = -1;\n"
            "  P: TPoint = (X: 1; Y: 2);\n"
            "implementation\n"
            "end.\n");
  // A run without errors gives -1, while a source error gives 1.
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // Names in a table are padded to the longest one plus a blank: MaxLen is 6 long, so X gets 6
  // blanks to fill 7 columns.
  EXPECT_EQ(t.Topic(3), UnitHeading("U") + Heading("Constants:") + L(4, "MaxLen") + " \r\n" + L(5, "X") +
                            "      \r\n" + L(6, "P") + "      \r\n");
  // The comment has no full stop in the source. WriteHelpText adds one, because a help text of a
  // single line that ends in a letter or digit gets it.
  EXPECT_EQ(t.Topic(4), E + "Const " + L(3, "U") + ".MaxLen = 80; \r\n" + E + "\r\n\r\nMaximum length.\r\n");
  EXPECT_EQ(t.Topic(5), E + "Const " + L(3, "U") + ".X =  - 1; \r\n" + E);
  // The semicolons inside the parentheses do not end the declaration.
  EXPECT_EQ(t.Topic(6), E + "Const " + L(3, "U") + ".P: TPoint = (X: 1; Y: 2); \r\n" + E + "\r\n\r\n");
}

// A first pass declares the names, so PNode can link to TNode further down. Integer and Byte are
// declared nowhere in this source and stay plain text.
TEST(Declarations, TypesLinkTheirTypeNamesAndSkipTheRest) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "type\n"
            "  TColor = (Red, Green, Blue);\n"
            "  TRange = 1..10;\n"
            "  PNode = ^TNode;\n"
            "  TNode = Integer;\n"
            "  TProc = procedure(X: Integer);\n"
            "  TName = string[20];\n"
            "  TGrid = array[1..3, Byte] of set of TColor;\n"
            "  TLog = file of TNode;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.Topic(3), UnitHeading("U") + Heading("Types:") + L(4, "TColor") + " \r\n" + L(5, "TRange") +
                            " \r\n" + L(6, "PNode") + "  \r\n" + L(7, "TNode") + "  \r\n" + L(8, "TProc") +
                            "  \r\n" + L(9, "TName") + "  \r\n" + L(10, "TGrid") + "  \r\n" + L(11, "TLog") +
                            "   \r\n");
  const std::string u = L(3, "U");
  EXPECT_EQ(t.Topic(4), E + u + ".TColor = (Red, Green, Blue);" + E);
  EXPECT_EQ(t.Topic(5), E + u + ".TRange = 1..10;" + E);
  // The target of the pointer is declared later in the unit.
  EXPECT_EQ(t.Topic(6), E + u + ".PNode = ^" + L(7, "TNode") + ";" + E);
  EXPECT_EQ(t.Topic(7), E + u + ".TNode = Integer;" + E);
  EXPECT_EQ(t.Topic(8), E + u + ".TProc = procedure (X: Integer);" + E);
  EXPECT_EQ(t.Topic(9), E + u + ".TName = string[20] ;" + E);
  EXPECT_EQ(t.Topic(10), E + u + ".TGrid = array[1..3, Byte] of set of " + L(4, "TColor") + ";" + E);
  // The last topic is still open when IMPLEMENTATION is reached, and the empty line written there
  // accounts for the line ends after the emphasis.
  EXPECT_EQ(t.Topic(11), E + u + ".TLog = file of " + L(7, "TNode") + ";" + E + "\r\n\r\n");
  // The .TXT format keeps one index entry per topic: none for the values.
  EXPECT_EQ(t.IndexEntries().find("Red/"), std::string::npos);
}

TEST(Declarations, EnumeratedValuesLeadToTheirTypeInOtherFormats) {
  ParserTestRun t(FormatHdf);
  t.AddFile("U.PAS", "unit U; interface type TColor = (Red, Green); implementation end.");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // An entry reads name, qualifier, topic: Red and Green both carry topic 4, that of TColor.
  EXPECT_EQ(t.IndexEntries(),
            "Contents/U.HDF/2\nGreen/U/4\nRed/U/4\nTColor/U/4\nU/Unit/3\n");
}

TEST(Declarations, VariableListPutsLaterNamesOnLinesOfTheirOwn) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "var\n"
            "  a, b, c: Integer;\n"
            "  Buf: array[0..9] of Byte absolute $40;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // Each later name leads to the first one's topic in the table.
  EXPECT_EQ(t.Topic(3), UnitHeading("U") + Heading("Variables:") + L(4, "a") + "   \r\n" + L(4, "b") +
                            "   \r\n" + L(4, "c") + "   \r\n" + L(7, "Buf") + " \r\n");
  // Later names are indented by the length of the owner's name plus one for the dot, so "U." gives
  // two blanks and b and c stand under a.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".a, " + E + "\r\n\r\n  " + E + "b, " + E + "\r\n\r\n  " + E +
                            "c: Integer;" + E);
  // In .TXT the later names keep topics of their own, 5 and 6, that only point back to a. Buf
  // therefore gets 7.
  EXPECT_EQ(t.Topic(5), E + "See " + L(4, "a") + "\r\n" + E);
  EXPECT_EQ(t.Topic(6), E + "See " + L(4, "a") + "\r\n" + E);
  EXPECT_EQ(t.Topic(7), E + L(3, "U") + ".Buf: array[0..9] of Byte absolute $40;" + E + "\r\n\r\n");
  EXPECT_EQ(t.IndexEntries(), "a/U/4\nb/U/5\nBuf/U/7\nc/U/6\nContents/U.TXT/2\nU/Unit/3\n");
}

TEST(Declarations, LaterNamesOfAListShareTheFirstOnesTopicWhereTheFormatSaysSo) {
  ParserTestRun t(FormatHdf);
  t.AddFile("U.PAS", "unit U; interface var a, b: Integer; implementation end.");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.IndexEntries(), "a/U/4\nb/U/4\nContents/U.HDF/2\nU/Unit/3\n");
  // With b indexed under topic 4, no "See" topic is written for it.
  EXPECT_EQ(t.Topic(5), "<none>");
}

struct ErrorCase {
  const char* source;
  const char* report;  // the first line of the report
};

class DeclarationErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DeclarationErrors, EndTheRunWithASourceError) {
  ParserTestRun t;
  t.AddFile("U.PAS", GetParam().source);
  EXPECT_EQ(t.Run(), 1);
  const std::string report = t.console.str();
  // The closing line end makes the match cover the message to its end, not just its beginning.
  const std::string expected = t.Path("U.PAS") + GetParam().report + "\n";
  EXPECT_NE(report.find(expected), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeclarationErrors,
    ::testing::Values(ErrorCase{"unit U;\ninterface\nbegin\n", "(3) IMPLEMENTATION expected"},
                      ErrorCase{"unit U;\ninterface\nlabel 1;\n", "(3) Unknown identifier"},
                      ErrorCase{"unit U;\ninterface\nconst 1 = 2;\n", "(3) \"IMPLEMENTATION\" expected"},
                      ErrorCase{"unit U;\ninterface\ntype T = packed Integer;\n", "(3) Error in declaration"},
                      ErrorCase{"unit U;\ninterface\ntype T = (A, B)\nvar X: Byte;\n", "(4) \";\" expected"},
                      ErrorCase{"unit U;\ninterface\nvar : Integer;\n", "(3) \"\" expected"},
                      ErrorCase{"unit U\ninterface\n", "(2) \";\" expected"},
                      ErrorCase{"unit U;\nconst\n", "(2) \"INTERFACE\" expected"}));

}  // namespace
}  // namespace unitdocs
