/*
 * Runs the parser over small Pascal units and compares the finished topics, character for
 * character, with the expected help text. A test adds a source file, calls Run, which gives -1 on
 * success and 1 on a source error, and then reads topics by number or errors from the console.
 * Topic numbers follow declaration order, so a declaration added to a source shifts the expected
 * numbers of those after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_test_run.h"

namespace unitdocs {
namespace {

using testing_support::ParserTestRun;

// The same mark starts and ends emphasis, so two in a row enclose nothing.
const std::string E = "\x02";
const std::string kMethods = "\r\n\r\n" + E + "Fields and Methods:\r\n" + E + "\r\n\r\n!LINE\r\n!NOWRAP\r\n";
// Ends the unwrapped rows that kMethods began.
const std::string kWrapOff = "\r\n!LINE\r\n!WRAP\r\n";
const std::string kDescendants = "\r\n" + E + "Descendants:\r\n" + E + "\r\n!LINE\r\n!NOWRAP\r\n\r\n";

std::string L(int topic, const std::string& text) {
  // L(4, "TBase") gives \x04, 4, \x05, TBase, \x05: the topic number comes before the visible
  // text.
  return "\x04" + std::to_string(topic) + "\x05" + text + "\x05";
}

// The contents topic is 2 and U is 3, so TBase is 4, its methods 5 and 6, and TMid 7.
const char kShapes[] =
    "unit U;\n"
    "interface\n"
    "type\n"
    "  TBase = object\n"
    "    procedure Draw; virtual;\n"
    "    procedure Init(X: Integer);  virtual 10;\n"
    "  end;\n"
    "  TMid = object(TBase)\n"
    "    procedure Move;\n"
    "  end;\n"
    "  TTop = object(TMid)\n"
    "    procedure Draw; virtual;\n"
    "      { Draws it }\n"
    "    procedure Other;\n"
    "{#Z+}\n"
    "    procedure Secret;\n"
    "{#Z-}\n"
    "  end;\n"
    "function Area(var S: TBase; const N: Integer): Integer; far;\n"
    "procedure Beep; inline($B0/$07 { no help });\n"
    "implementation\n"
    "end.\n";

class Routines : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on topics that were not written.
  void SetUp() override {
    t.AddFile("U.PAS", kShapes);
    ASSERT_EQ(t.Run(), -1) << t.console.str();
  }
  ParserTestRun t;
};

TEST_F(Routines, MethodsAreSummarisedInTheirObjectsTopic) {
  // A summary shortens parameters to "..." and drops the 10 after virtual. TTop is indented two
  // blanks more than TMid because it descends through it.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".TBase = object" + E + kMethods + " procedure " + L(5, "Draw") +
                            "; virtual;\r\n procedure " + L(6, "Init") + "...  virtual;\r\n " + kWrapOff +
                            kDescendants + " " + L(7, "TMid") + "\r\n   " + L(9, "TTop") + "\r\n!LINE\r\n!WRAP\r\n");
  // Only methods that TMid declares itself are listed; the inherited Draw and Init are not.
  EXPECT_EQ(t.Topic(7), E + L(3, "U") + ".TMid = object(" + L(4, "TBase") + ")" + E + kMethods + " procedure " +
                            L(8, "Move") + ";\r\n " + kWrapOff + kDescendants + " " + L(9, "TTop") +
                            "\r\n!LINE\r\n!WRAP\r\n");
  // The hidden method gets no summary line, no topic and no symbol.
  EXPECT_EQ(t.Topic(9), E + L(3, "U") + ".TTop = object(" + L(7, "TMid") + ")" + E + kMethods + " procedure " +
                            L(10, "Draw") + "; virtual;\r\n procedure " + L(11, "Other") + ";\r\n " + kWrapOff);
  EXPECT_EQ(t.TopicOfName("U.TTop.Secret"), -1);
  // Other is 11 and Area 12, so Secret used up no number and Beep, 13, is the last.
  EXPECT_EQ(t.Topic(14), "<none>");
}

TEST_F(Routines, HeadingsWithDirectivesAndOverrides) {
  EXPECT_EQ(t.Topic(5), E + "procedure " + L(4, "TBase") + ".Draw;  virtual;" + E);
  EXPECT_EQ(t.Topic(6), E + "procedure " + L(4, "TBase") + ".Init(X: Integer);  virtual 10;" + E);
  // The echo writes a blank after a semicolon, which remains when no directive follows.
  EXPECT_EQ(t.Topic(8), E + "procedure " + L(7, "TMid") + ".Move; " + E);
  // TMid does not declare Draw: the grandparent's is the one overridden.
  EXPECT_EQ(t.Topic(10), E + "procedure " + L(9, "TTop") + ".Draw;  virtual;" + E + "\r\n\r\nDraws it.\r\n\r\n" + E +
                             "Overrides " + L(5, "TBase.Draw") + ".\r\n" + E);
  EXPECT_EQ(t.Topic(11), E + "procedure " + L(9, "TTop") + ".Other; " + E);
  EXPECT_EQ(t.Topic(12), E + "function " + L(3, "U") + ".Area(var S: " + L(4, "TBase") +
                             "; const N: Integer): Integer;  far;" + E);
  // The inline code is neither written nor taken as help text.
  EXPECT_EQ(t.Topic(13), E + "procedure " + L(3, "U") + ".Beep;  inline;" + E + "\r\n\r\n");
}

TEST_F(Routines, TheUnitListsItsRoutines) {
  // Name width is measured over all the unit's listed symbols, not per table: TBase has five
  // letters, so the four-letter Area is padded with two blanks as TMid is.
  EXPECT_EQ(t.Topic(3), E + "Unit U (in " + L(2, "U") + " help file)\r\n" + E + "\r\n\r\n" + E + "Types:\r\n" + E +
                            "\r\n\r\n" + L(4, "TBase") + " \r\n" + L(7, "TMid") + "  \r\n" + L(9, "TTop") +
                            "  \r\n\r\n" + E + "Functions and Procedures:\r\n" + E + "\r\n\r\n" + L(12, "Area") +
                            "  \r\n" + L(13, "Beep") + "  \r\n");
}

TEST(RoutineHeadings, OpenArrayParametersKeepTheirWords) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\ntype TFoo = Byte;\n"
            "procedure DrawAll(const Items: array of TFoo; const Args: array of const);\n"
            "implementation\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.Topic(5), E + "procedure " + L(3, "U") + ".DrawAll(const Items: array of " + L(4, "TFoo") +
                            "; const Args: array of const); " + E + "\r\n\r\n");
}

// Notes is still open when Draw2 is read, so any text echoed for Draw2 would show up in topic 8.
TEST(RoutineHeadings, AHiddenMethodWritesNothingIntoTheOpenTopic) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\ntype\n"
            "  TBase = object procedure Draw; end;\n"
            "  TKid = object(TBase)\n"
            "    procedure Draw; virtual;\n"
            "    {#T Notes Some notes}\n"
            "{#Z+}\n"
            "    procedure Draw2;\n"
            "{#Z-}\n"
            "  end;\n"
            "implementation\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // TBase = 4, Draw = 5, TKid = 6, Draw = 7, Notes = 8.
  EXPECT_EQ(t.Topic(8), E + E + "\r\n\r\nSome notes.\r\n");
  EXPECT_EQ(t.TopicOfName("U.TKid.Draw2"), -1);
}

TEST(RoutineErrors, ADirectiveThatIsNotActiveEndsTheHeading) {
  ParserTestRun t;
  t.AddFile("U.PAS", "unit U;\ninterface\nprocedure P;\n  external;\n");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_NE(t.console.str().find(t.Path("U.PAS(4) Unknown identifier\n")), std::string::npos) << t.console.str();
}

// The semicolon stands where the inline code should open.
TEST(RoutineErrors, InlineNeedsItsParenthesis) {
  ParserTestRun t;
  t.AddFile("U.PAS", "unit U;\ninterface\nprocedure P; inline;\n");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_NE(t.console.str().find(t.Path("U.PAS(3) \"(\" expected\n")), std::string::npos) << t.console.str();
}

}  // namespace
}  // namespace unitdocs
