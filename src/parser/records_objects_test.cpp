/*
 * Feeds small Pascal units through a full parser run and compares the resulting help topics,
 * mostly byte for byte, so blanks and line ends count. A test adds its sources to a ParserTestRun,
 * runs it, and then reads topics by number or searches their text. Topic numbers follow the order
 * in which declarations are read, so a declaration inserted into a source shifts the numbers
 * expected after it. The shared strings and L build the markup that recurs in the expected texts.
 * The error tests look at the exit code and the console report instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_test_run.h"

namespace unitdocs {
namespace {

using testing_support::ParserTestRun;

// The same byte stands at both ends of emphasised text, so a heading is written as E, text, E.
const std::string E = "\x02";
// The two directives at the end come from the ToggleWrap call that follows the heading: the member
// list is kept unwrapped so that its line breaks survive.
const std::string kFields = "\r\n\r\n" + E + "Fields:\r\n" + E + "\r\n\r\n!LINE\r\n!NOWRAP\r\n";
const std::string kMethods = "\r\n\r\n" + E + "Fields and Methods:\r\n" + E + "\r\n\r\n!LINE\r\n!NOWRAP\r\n";
// The name refers to the no-wrap state: this is what ToggleWrap emits on entering it, and kWrapOff
// is what it emits on leaving.
const std::string kWrapOn = "!LINE\r\n!NOWRAP\r\n";
const std::string kWrapOff = "!LINE\r\n!WRAP\r\n";
// DescendantsOf writes this block only when it meets the first descendant it can show, so an
// object without one must have no trace of it.
const std::string kDescendants = "\r\n" + E + "Descendants:\r\n" + E + "\r\n" + kWrapOn + "\r\n";

// A link holds the target's topic number first and the visible text second, with the middle byte
// also closing the link.
std::string L(int topic, const std::string& text) {
  return "\x04" + std::to_string(topic) + "\x05" + text + "\x05";
}

TEST(Records, VariantPartsAreSummarisedWithTheirLabels) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "type\n"
            "  TRec = record\n"
            "    Name: string[8];\n"
            "    case Kind: Byte of\n"
            "      0: (X, Y: Integer);\n"
            "      1: (case Flag: Boolean of\n"
            "            True: (S: string));\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  // A run that gets through its input returns -1, and one ended by an error report returns 1. The
  // console text is printed on failure because it holds that report.
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // The indentation starts at one blank and grows by two inside each parenthesis. Label 0
  // therefore stands after one blank and Y after three. The nested part follows "1: (" on the same
  // line with its own three blanks, since no member topic is open there. Its closing ");" gets a
  // fresh line at one blank, while the one after S stays on the field's line.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".TRec = record" + E + kFields + " " + L(5, "Name") +
                            ": string...\r\n"
                            " case " + L(6, "Kind") + " : Byte of \r\n"
                            " 0: (" + L(7, "X") + ",\r\n"
                            "   " + L(7, "Y") + ": Integer);\r\n"  // a later name leads to the first
                            " 1: (   case " + L(9, "Flag") + " : Boolean of \r\n"
                            "   True: (" + L(10, "S") + ": string);\r\n"
                            " );\r\n" + kWrapOff + "\r\n\r\n");
  // The summary shortens the type to "string..."; the field's own topic must keep the full
  // string[8].
  EXPECT_EQ(t.Topic(5), E + L(4, "TRec") + ".Name: string[8] ;" + E);
  EXPECT_EQ(t.Topic(6), E + L(4, "TRec") + ".Kind : Byte" + E);
  // X and Y are declared together, so the topic of the first name carries the whole declaration.
  EXPECT_EQ(t.Topic(7), E + L(4, "TRec") + ".X, " + E + "\r\n\r\n     " + E + "Y: Integer" + E);
  // The second name still uses up a number, but WriteAliasTopics fills its topic with just a
  // pointer to the first.
  EXPECT_EQ(t.Topic(8), E + "See " + L(7, "X") + "\r\n" + E);
  EXPECT_EQ(t.Topic(9), E + L(4, "TRec") + ".Flag : Boolean" + E);
  EXPECT_EQ(t.Topic(10), E + L(4, "TRec") + ".S: string" + E);
}

TEST(Records, ARecordFieldListsItsOwnFields) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "var\n"
            "  V: record\n"
            "    Inner: record A: Integer; end;\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  EXPECT_EQ(t.TopicOfName("U.V.Inner.A"), 6);
  // The outer summary stops at "record..." and leaves the inner fields to Inner's topic. The lone
  // blank before the wrap directive was written in advance for a next member that never came.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".V: record" + E + kFields + " " + L(5, "Inner") + ": record...\r\n \r\n" +
                            kWrapOff + "\r\n\r\n");
  EXPECT_EQ(t.Topic(5), E + L(4, "V") + ".Inner: record" + E + kFields + " " + L(6, "A") + ": Integer;\r\n \r\n" +
                            kWrapOff);
  // The link before the dot names Inner, not V, because each record pushes its own member scope.
  EXPECT_EQ(t.Topic(6), E + L(5, "Inner") + ".A: Integer;" + E);
}

TEST(Objects, AncestorsAndDescendantsAcrossUnits) {
  ParserTestRun t;
  t.AddFile("A.PAS",
            "unit A;\n"
            "interface\n"
            "type\n"
            "  TBase = object\n"
            "    X: Integer;\n"
            "  private\n"
            "    Secret: Byte;\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  t.AddFile("B.PAS",
            "unit B;\n"
            "interface\n"
            "uses A;\n"
            "type\n"
            "  TChild = object(TBase)\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // A descendant in another unit is named with its unit.
  EXPECT_EQ(t.Topic(4), E + L(3, "A") + ".TBase = object" + E + kMethods + " " + L(5, "X") +
                            ": Integer;\r\n private\r\n " + L(6, "Secret") + ": Byte;\r\n \r\n" + kWrapOff +
                            kDescendants + " " + L(8, "B.TChild") + "\r\n" + kWrapOff);
  // A private field gets a topic like a public one; the section word appears only in the object's
  // summary.
  EXPECT_EQ(t.Topic(6), E + L(4, "TBase") + ".Secret: Byte;" + E);
  // The ancestor declared in the used unit is a link to it there.
  EXPECT_EQ(t.Topic(8), E + L(7, "B") + ".TChild = object(" + L(4, "TBase") + ")" + E + kMethods + " \r\n" +
                            kWrapOff);
}

TEST(Objects, DescendantsAreInUnitOrderThenNameOrder) {
  ParserTestRun t;
  // TBase must be known before the units that use it, so M is added first.
  t.AddFile("M.PAS", "unit M;\ninterface\ntype\n  TBase = object\n  end;\nimplementation\nend.\n");
  // Read before B, and declared out of name order.
  t.AddFile("Z.PAS",
            "unit Z;\ninterface\nuses M;\ntype\n"
            "  TZeta = object(TBase)\n  end;\n"
            "  tAlpha = object(TBase)\n  end;\n"
            "implementation\nend.\n");
  // TSub comes before TBeta here, yet must be listed after it, because it belongs beneath its
  // ancestor TZeta.
  t.AddFile("B.PAS",
            "unit B;\ninterface\nuses M, Z;\ntype\n"
            "  TSub = object(TZeta)\n  end;\n"
            "  TBeta = object(TBase)\n  end;\n"
            "implementation\nend.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  std::string base;
  // The topic is found by its heading, so this test does not depend on how many topics precede it.
  for (int topic = 1; topic < 20 && base.empty(); ++topic)
    if (t.Topic(topic).find("M" + std::string("\x05") + ".TBase = object") != std::string::npos) base = t.Topic(topic);
  ASSERT_FALSE(base.empty());
  const std::size_t at = base.find("Descendants:");
  ASSERT_NE(at, std::string::npos) << base;
  const std::string tree = base.substr(at);
  // The literals are split because B is a hexadecimal digit: written as one, "\x05B" would be read
  // as a single escape. The lower-case t in tAlpha shows that case is ignored, as a plain byte
  // comparison would put TZeta first.
  const std::size_t beta = tree.find("\x05" "B.TBeta\x05"), alpha = tree.find("\x05" "Z.tAlpha\x05"),
                    zeta = tree.find("\x05" "Z.TZeta\x05"), sub = tree.find("\x05" "B.TSub\x05");
  ASSERT_NE(sub, std::string::npos) << tree;
  EXPECT_LT(beta, alpha) << tree;
  EXPECT_LT(alpha, zeta) << tree;
  EXPECT_LT(zeta, sub) << tree;  // under TZeta, one level deeper
  // Direct descendants are indented by one blank and each level below adds two, so the line
  // holding TSub starts with 1 + 2 = 3.
  EXPECT_EQ(tree.substr(tree.rfind("\r\n", sub) + 2, 3), "   ") << tree;
}

TEST(Objects, ATopicCommentAmongTheMembersIsListedUnderOther) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "type\n"
            "  TView = object\n"
            "    {#T Drawing How views draw}\n"
            "    procedure Draw;\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // Drawing is read before Draw and so takes the lower number, 5, but it is no member line:
  // WriteKindTable lists it after the members.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".TView = object" + E + kMethods + " procedure " + L(6, "Draw") +
                            ";\r\n \r\n" + kWrapOff + "\r\n" + E + "Other:\r\n" + E + "\r\n\r\n" +
                            L(5, "Drawing") + " \r\n");
  EXPECT_EQ(t.Topic(5), E + E + "\r\n\r\nHow views draw.\r\n");
}

TEST(Objects, AncestorCyclesEnd) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\n"
            "interface\n"
            "type\n"
            "  TA = object(TB)\n"
            "    procedure Run;\n"
            "  end;\n"
            "  TB = object(TA)\n"
            "    procedure Run;\n"
            "  end;\n"
            "  TC = object(TC)\n"
            "    procedure Run;\n"
            "  end;\n"
            "implementation\n"
            "end.\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // TA = 4, Run = 5, TB = 6, Run = 7, TC = 8, Run = 9.
  const std::string a = t.Topic(4);
  // The wrap directive right after TB proves that the tree stops there. TB's descendant TA is
  // already on the path being walked, so it is skipped.
  EXPECT_NE(a.find(kDescendants + " " + L(6, "TB") + "\r\n" + kWrapOff), std::string::npos) << a;
  // TA names TB before TB is declared, and the inherited Run must still be found through it.
  EXPECT_EQ(t.Topic(5), E + "procedure " + L(4, "TA") + ".Run; " + E + "\r\n\r\n" + E + "Overrides " +
                            L(7, "TB.Run") + ".\r\n" + E);
  // TC is its own and only descendant. It is skipped before the heading is written, so the heading
  // must be missing as well.
  EXPECT_EQ(t.Topic(8).find("Descendants"), std::string::npos);
  // WriteOverrides starts with the owner on its path, so it returns at once when the ancestor is
  // TC again.
  EXPECT_EQ(t.Topic(9), E + "procedure " + L(8, "TC") + ".Run; " + E);
}

TEST(Objects, HiddenTypesAreNeitherListedNorDescendants) {
  ParserTestRun t;
  t.AddFile("U.PAS",
            "unit U;\ninterface\ntype\n"
            "  TBase = object X: Integer; end;\n"
            "{#Z+}\n"
            "  THidden = object(TBase) Y: Integer; end;\n"
            "  TRec = record Z: Byte; end;\n"
            "{#Z-}\n"
            "implementation\n");
  ASSERT_EQ(t.Run(), -1) << t.console.str();
  // THidden has topic 0 and is passed over, which leaves TBase without a "Descendants:" heading.
  EXPECT_EQ(t.Topic(4), E + L(3, "U") + ".TBase = object" + E + kMethods + " " + L(5, "X") + ": Integer;\r\n \r\n" +
                            kWrapOff);
  // Hidden declarations take no topic number, so nothing follows X at 5.
  EXPECT_EQ(t.Topic(6), "<none>");

  ParserTestRun onlyHidden;
  onlyHidden.AddFile("U.PAS", "unit U;\ninterface\n{#Z+}\ntype\n  TRec = record Z: Byte; end;\n{#Z-}\nimplementation\n");
  ASSERT_EQ(onlyHidden.Run(), -1) << onlyHidden.console.str();
  // With its only type hidden, the unit's topic must end after the heading, without a table of
  // types.
  EXPECT_EQ(onlyHidden.Topic(3), E + "Unit U (in " + L(2, "U") + " help file)\r\n" + E + "\r\n\r\n");
}

TEST(RecordErrors, EndTheRunWithTheirReports) {
  struct Case {
    const char* declaration;
    const char* report;
  };
  const Case cases[] = {
      {"TA = object X: Integer; begin end;", "(4) \"END\" expected\n"},
      {"TR = record case Byte of 0: X: Integer; end;", "(4) \"(\" expected\n"},
      {"TR = record case Byte 0: (X: Integer); end;", "(4) \"OF\" expected\n"},
  };
  for (const Case& c : cases) {
    ParserTestRun t;
    t.AddFile("U.PAS", std::string("unit U;\ninterface\ntype\n") + c.declaration + "\nimplementation\n");
    EXPECT_EQ(t.Run(), 1);
    EXPECT_NE(t.console.str().find(t.Path(std::string("U.PAS") + c.report)), std::string::npos) << t.console.str();
  }
}

// Each level of nesting recurses; far past what any unit nests, the run ends
// with a report instead of running out of stack.
TEST(RecordErrors, NestingDeeperThanTheStackAllowsIsReported) {
  // Each level can reuse the name F because every record has a scope of its own.
  auto nestedRecords = [](int depth) {
    std::string text = "TR = ";
    for (int i = 0; i < depth; ++i) text += "record F: array [1..2] of\n";
    text += "Integer;\n";
    for (int i = 0; i < depth; ++i) text += "end;\n";
    return text;
  };
  // The fields are numbered because variant parts push no scope: F0, F1 and the rest are all
  // members of TR.
  auto nestedVariants = [](int depth) {
    std::string text = "TR = record case Byte of\n";
    for (int i = 0; i < depth; ++i) text += "0: (F" + std::to_string(i) + ": Integer; case Byte of\n";
    text += "1: (G: Integer)";
    for (int i = 0; i < depth; ++i) text += ")\n";
    text += "end;\n";
    return text;
  };
  struct Case {
    std::string declaration;
    int exitCode;
  };
  // The smaller depths guard against a limit set too low. At 400 variant levels the summary's
  // indentation also meets its cap: it grows 1, 3, 5 and so on, then stays at 13.
  const Case cases[] = {
      {nestedRecords(200), -1},
      {nestedRecords(20000), 1},
      {nestedVariants(400), -1},
      {nestedVariants(20000), 1},
  };
  for (const Case& c : cases) {
    ParserTestRun t;
    t.AddFile("U.PAS", "unit U;\ninterface\ntype\n" + c.declaration + "implementation\n");
    EXPECT_EQ(t.Run(), c.exitCode) << t.console.str();
    // The check works both ways: a run that succeeds must not contain the report, and one that
    // fails must fail for this reason and no other.
    const bool reported = t.console.str().find(") Stack overflow\n") != std::string::npos;
    EXPECT_EQ(reported, c.exitCode == 1) << t.console.str();
  }
}

}  // namespace
}  // namespace unitdocs
