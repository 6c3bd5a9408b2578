/*
 * These tests write small Pascal sources through a ParserTestRun, run the parser over them and
 * compare the help text, index entries or error reports with expected bytes built by the helpers
 * below. A run that completes is expected to return -1, and one that stops on an error returns 1.
 * Topic numbers are part of the expectations: Contents is topic 2 and the rest follow in the order
 * in which names are declared, so an extra declaration in a source shifts the numbers after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_test_run.h"

namespace unitdocs {
namespace {

using testing_support::ParserTestRun;

// Stands on both sides of a heading or a declaration, so the expected strings use it in pairs.
const std::string E = "\x02";
const std::string kDashes = ";------------------------------------------\r\n";

// Builds the bytes of a link: L(3, "C") gives 0x04, the digit 3, 0x05, C, 0x05.
std::string L(int topic, const std::string& text) {
  return "\x04" + std::to_string(topic) + "\x05" + text + "\x05";
}

// The file name links to topic 2, the contents. It names the help file, not the unit's own source,
// so unit A read through C is headed "Unit A (in C help file)".
std::string UnitHeading(const std::string& unit, const std::string& file) {
  return E + "Unit " + unit + " (in " + L(2, file) + " help file)\r\n" + E;
}

// A table heading; after is what BreakParagraph writes before it.
std::string Heading(const std::string& title, const std::string& before = "\r\n\r\n") {
  // Callers pass a single line end when the text before the heading has already ended its own
  // line.
  return before + E + title + "\r\n" + E + "\r\n\r\n";
}

// Both units declare TFoo, so the topic that a link to TFoo carries tells which unit the lookup
// chose.
const char kUnitA[] = "unit A;\ninterface\ntype\n  TFoo = Integer;\nimplementation\nend.\n";
const char kUnitB[] = "unit B;\ninterface\ntype\n  TFoo = Integer;\nimplementation\nend.\n";

// The numbers show the reading order: C takes topic 3, its uses clause then brings in A (4, with
// TFoo 5) and B (6, with TFoo 7), and only after that does C's own X get 8.
TEST(Units, UsedUnitsAreReadFirstAndTheLastOneNamedWins) {
  ParserTestRun t;
  t.AddFile("C.PAS", "unit C;\ninterface\nuses Crt, A, B;\nvar\n  X: TFoo;\nimplementation\nend.\n");
  t.AddFile("A.PAS", kUnitA, false);
  t.AddFile("B.PAS", kUnitB, false);
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.run.UnitCount, 3u);

  // Units are listed in reading order; the gap between 4 and 6 is A's TFoo, which has a topic but
  // no line here.
  const std::string contents = "Contents of C help file \r\n" + Heading("Units:", "\r\n") + L(3, "C") + " \r\n" +
                               L(4, "A") + " \r\n" + L(6, "B") + " \r\n";
  const std::string c = UnitHeading("C", "C") + Heading("Variables:") + L(8, "X") + " \r\n";
  const std::string a = UnitHeading("A", "C") + Heading("Types:") + L(5, "TFoo") + " \r\n";
  const std::string fooA = E + L(4, "A") + ".TFoo = Integer;" + E + "\r\n\r\n";
  const std::string b = UnitHeading("B", "C") + Heading("Types:") + L(7, "TFoo") + " \r\n";
  const std::string fooB = E + L(6, "B") + ".TFoo = Integer;" + E + "\r\n\r\n";
  // Crt is read nowhere: it adds nothing and TFoo comes from B, named last.
  const std::string x = E + L(3, "C") + ".X: " + L(7, "TFoo") + ";" + E + "\r\n\r\n";
  // Every block begins with a line end, which also closes the "!WIDTH 78" line before the first
  // one. Only the contents block carries !INDEX.
  auto block = [](int topic, const std::string& name, const std::string& bytes, bool main = false) {
    return "\r\n" + kDashes + "!TOPIC " + std::to_string(topic) + " " + name + "\r\n" +
           (main ? "!INDEX 1\r\n" : "") + kDashes + bytes;
  };
  EXPECT_EQ(t.File(), "!WIDTH 78" + block(2, "Contents", contents, true) + block(3, "C", c) + block(4, "A", a) +
                          block(5, "TFoo", fooA) + block(6, "B", b) + block(7, "TFoo", fooB) + block(8, "X", x));
}

// Two files are read but one unit is counted. The program still gives the output file its name.
TEST(Units, AProgramDocumentsNothingButTheUnitsItUses) {
  ParserTestRun t;
  t.AddFile("P.PAS", "program P(Input, Output);\nuses A;\nbegin\nend.\n");
  t.AddFile("A.PAS", kUnitA, false);
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.run.UnitCount, 1u);
  EXPECT_EQ(t.settings.OutputFileName, "P.TXT");
  // The program takes no topic number, so A follows the contents directly as 3.
  EXPECT_EQ(t.Topic(3), UnitHeading("A", "P") + Heading("Types:") + L(4, "TFoo") + " \r\n");
  // Each entry reads title, subtitle and topic number, in order of title.
  EXPECT_EQ(t.IndexEntries(), "A/Unit/3\nContents/P.TXT/2\nTFoo/A/4\n");
}

// The comment before interface becomes the unit's help text and gains a full stop; the one after
// it shows up in neither topic.
TEST(Units, HelpTextComesFromTheCommentsBeforeInterface) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n{ Screen helpers }\ninterface\n{ not used }\nconst\n  C = 1;\nimplementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.Topic(3), UnitHeading("U", "U") + "\r\n\r\nScreen helpers.\r\n" + Heading("Constants:", "\r\n") +
                            L(4, "C") + " \r\n");
  EXPECT_EQ(t.Topic(4), E + "Const " + L(3, "U") + ".C = 1; \r\n" + E + "\r\n\r\n");
}

TEST(Units, FreeStandingTopicsAreListedUnderOther) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\n{#T Overview General notes}\n{#T Notes.Extra More}\nconst\n  C = 1;\n"
            "implementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // Every symbol with a topic widens every table, whatever its kind.
  EXPECT_EQ(t.Topic(3), UnitHeading("U", "U") + Heading("Constants:") + L(6, "C") + "        \r\n" +
                            Heading("Other:", "\r\n") + L(4, "Overview") + " \r\n");
  // The topic has no declaration to show, so the two marks stand together with nothing between
  // them.
  EXPECT_EQ(t.Topic(4), E + E + "\r\n\r\nGeneral notes.\r\n");
  // A dotted name is declared whole but looked up by its parts: pass 2 does
  // not find it again, so it opens no topic and no table links to it.
  EXPECT_EQ(t.Topic(5), "<none>");
  // The dotted name used up number 5 although it has no topic, so C is 6.
  EXPECT_EQ(t.Topic(6), E + "Const " + L(3, "U") + ".C = 1; \r\n" + E + "\r\n\r\n");
  EXPECT_EQ(t.IndexEntries(), "C/U/6\nContents/U.TXT/2\nOverview/U/4\nU/Unit/3\n");
}

// A.PAS switches wrapping off with {#F} and never back on. The comment in B.PAS must still lose
// its leading spaces, which shows that the setting does not carry over.
TEST(Units, AnUnwrappedBlockEndsWithItsFile) {
  ParserTestRun t;
  t.AddFile("A.PAS", "unit A;\ninterface\nconst\n  C = 1;\n  {#F}\nimplementation\n");
  t.AddFile("B.PAS", "unit B;\n{   Indented }\ninterface\nimplementation\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // A is 3 and its constant C is 4, which leaves 5 for B. The help file takes its name from A, the
  // first file queued.
  EXPECT_EQ(t.Topic(5), UnitHeading("B", "A") + "\r\n\r\nIndented.\r\n\r\n\r\n");
}

// The report names the file and line of the uses clause that closes the circle: A itself in the
// first case, B in the second, where A is still being read.
TEST(Units, AUnitThatUsesItselfEndsTheRun) {
  struct Case {
    const char* a;
    const char* b;
    const char* report;
  };
  const Case cases[] = {
      {"unit A;\ninterface\nuses A;\nimplementation\n", nullptr, "A.PAS(3) Circular unit reference\n"},
      {"unit A;\ninterface\nuses B;\nimplementation\n", "unit B;\ninterface\nuses A;\nimplementation\n",
       "B.PAS(3) Circular unit reference\n"},
  };
  for (const Case& c : cases) {
    ParserTestRun t;
    t.AddFile("A.PAS", c.a);
    if (c.b) t.AddFile("B.PAS", c.b);
    EXPECT_EQ(t.Run(), 1);
    // Path puts the test's directory before the whole report, which begins with the file name.
    EXPECT_NE(t.console.str().find(t.Path(c.report)), std::string::npos) << t.console.str();
  }
}

TEST(Units, TheExampleUnitsAreDocumented) {
  ParserTestRun t;
  t.queue.QueueFiles(std::string(UNITDOCS_FIXTURES) + "/../../examples/*.pas", true);
  // Stops here if the pattern matched too few files, before the counts below fail for a less
  // obvious reason.
  ASSERT_EQ(t.queue.Count(), 3u);
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.run.UnitCount, 3u);
  // This total and the link to topic 56 below both depend on the example sources, so a declaration
  // added there can change them.
  EXPECT_EQ(t.writer->TopicCount(), 64);
  // A descendant in another unit, two levels down.
  EXPECT_NE(t.Topic(t.TopicOfName("Shapes.TShape")).find("   \x04" "56\x05Widgets.TButton\x05"), std::string::npos);
}

// AddFile has already queued A.PAS, so queueing its path again makes the parser read the same unit
// a second time.
TEST(Units, AFileReadTwiceDeclaresItsUnitTwice) {
  ParserTestRun t;
  t.AddFile("A.PAS", kUnitA);
  t.queue.QueueFiles(t.Path("A.PAS"), true);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(t.Run(), 1);
  // This error goes to the process's standard output and not to t.console, hence the capture. The
  // exact match also shows that nothing else was printed there.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Symbol error 2: A is declared twice\n");
}

}  // namespace
}  // namespace unitdocs
