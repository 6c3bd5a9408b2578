/*
 * Checks the exact console text and exit code with which a source error ends the run. A report
 * leaves the scanner by throwing RunEnd, so the tests catch that and then read what was written to
 * the console string. File, line and caret come from the scanner's state at the last token read,
 * so tests that show a place first scan up to the wanted token.
 */
#include <gtest/gtest.h>

#include "scanner/scanner.h"
#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

using testing_support::TestScanner;

// Opens text as UNIT1.PAS and reads tokens up to the first one with text
// word; returns the report of SourceError(number) raised there.
std::string ReportAt(TestScanner& t, std::string_view text, std::string_view word, int number) {
  t.scanner.OpenSourceText("UNIT1.PAS", text);
  // The word has to occur in the text: otherwise the end-of-file RunEnd leaves this loop, which is
  // outside the try block.
  do t.scanner.NextToken();
  while (t.scanner.TokenText != word);
  try {
    t.scanner.SourceError(number);
  } catch (const RunEnd& end) {
    // exitCode keeps its initial -1 if SourceError returns, so the callers' check for 1 also
    // proves that it threw.
    t.exitCode = end.ExitCode();
  }
  return t.console.str();
}

// The caret line has TokenColumn - 1 fillers. In "x : Foo;" there are three, putting the caret in
// column 4, on the blank before Foo.
TEST(SourceErrors, ReportShowsFileLineTextAndCaret) {
  struct Case {
    const char* Source;
    const char* Report;
  } cases[] = {
      // The first token of a line: caret in column 1, under the token.
      {"\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nFoo := 1;\r\n",
       "UNIT1.PAS(12) Unknown identifier\nFoo := 1;\n^\n"},
      // After two blanks: under the second blank.
      {"  Foo;\r\n", "UNIT1.PAS(1) Unknown identifier\n  Foo;\n ^\n"},
      {"x : Foo;\r\n", "UNIT1.PAS(1) Unknown identifier\nx : Foo;\n   ^\n"},
  };
  for (const Case& c : cases) {
    TestScanner t;
    EXPECT_EQ(ReportAt(t, c.Source, "Foo", ErrorUnknownIdentifier), c.Report);
    EXPECT_EQ(t.exitCode, 1);
  }
}

TEST(SourceErrors, CaretLineKeepsTheLinesTabs) {
  RunSettings settings;
  // These settings leave the tabs in the line. The caret is in column 3, so its line copies the
  // tab of column 1 and the blank of column 2.
  settings.TabSize = 0;
  settings.ExpandTabs = false;
  TestScanner t(settings);
  EXPECT_EQ(ReportAt(t, "\t \tFoo;\r\n", "Foo", ErrorInDeclaration),
            "UNIT1.PAS(1) Error in declaration\n\t \tFoo;\n\t ^\n");
}

// Lists the numbers SourceErrorText has a text for; any other number gives an empty message.
TEST(SourceErrors, EveryNumberedMessageEndsWithExitCodeOne) {
  struct Case {
    int Number;
    const char* Message;
  } cases[] = {
      {ErrorNestedFiles, "Number of nested files exceeds stack size"},
      {ErrorSeekSource, "Error seeking into source file"},
      {ErrorLineTooLong, "Source line length exceeds 127 characters"},
      {ErrorUnexpectedEof, "Unexpected end of file"},
      {ErrorImplementationExpected, "IMPLEMENTATION expected"},
      {ErrorUnknownIdentifier, "Unknown identifier"},
      {ErrorInDeclaration, "Error in declaration"},
  };
  for (const Case& c : cases) {
    TestScanner t;
    EXPECT_EQ(ReportAt(t, "a b\r\n", "b", c.Number), std::string("UNIT1.PAS(1) ") + c.Message + "\na b\n ^\n");
    EXPECT_EQ(t.exitCode, 1);
  }
}

TEST(SourceErrors, UnitEndingBeforeTheParserIsDone) {
  TestScanner t;
  t.ScanText("unit x");
  // The line number has moved on to 2, but the line shown is still the last one read, with the
  // caret just behind its six characters.
  EXPECT_EQ(t.console.str(), "TEST.PAS(2) Unexpected end of file\nunit x\n      ^\n");
}

// The quoted text is the key stored for the code. Identifiers have no key, so the quotes stay
// empty; where words share a code, as OR and XOR do, one of them is shown.
TEST(SourceErrors, ExpectedTextsComeFromTheKeywordTable) {
  struct Case {
    int Code;
    const char* Shown;
  } cases[] = {
      {TokIdentifier, ""},   {TokDownTo, "DOWNTO"},   {TokLeftBracket, "(."}, {TokRightBracket, ".)"},
      {TokAddOp, "+"},       {TokMulOp, "*"},         {TokMulWord, "SHL"},    {TokAddWord, "OR"},
      {TokRelOp, "<>"},      {TokEnd, "END"},         {TokImplementation, "IMPLEMENTATION"},
      {TokInterface, "INTERFACE"}, {TokOf, "OF"},     {TokLeftParen, "("},    {TokRightParen, ")"},
      {TokSemicolon, ";"},   {TokEqual, "="},
  };
  for (const Case& c : cases) {
    TestScanner t;
    // The scan stops at the literal 1, whose code matches none of the listed ones, so ExpectToken
    // has to report.
    t.scanner.OpenSourceText("UNIT1.PAS", "type T = array 1;\r\n");
    do t.scanner.NextToken();
    while (t.scanner.TokenText != "1");
    try {
      t.scanner.ExpectToken(c.Code);
      ADD_FAILURE() << "no report for " << c.Code;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 1);
    }
    EXPECT_EQ(t.console.str(), "UNIT1.PAS(1) \"" + std::string(c.Shown) +
                                   "\" expected\ntype T = array 1;\n              ^\n")
        << c.Code;
  }
}

TEST(SourceErrors, ExpectTokenAcceptsTheCurrentCode) {
  TestScanner t;
  t.scanner.OpenSourceText("UNIT1.PAS", "end;\r\n");
  t.scanner.NextToken();
  t.scanner.ExpectToken(TokEnd);
  EXPECT_EQ(t.scanner.TokenText, "end");  // it does not advance
  EXPECT_EQ(t.console.str(), "");
}

TEST(SourceErrors, WithoutLocationOnlyTheText) {
  TestScanner t;
  // Set after construction, because TestScanner turns it on. No source needs to be open, as no
  // place is printed.
  t.scanner.ShowErrorLocation = false;
  try {
    t.scanner.SystemError(5);
    ADD_FAILURE() << "SystemError returned";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
  }
  EXPECT_EQ(t.console.str(), "File access denied\n");
}

// A shortage of memory is left to the out-of-memory report of the run.
TEST(SourceErrors, InsufficientMemoryEndsAsOutOfMemory) {
  TestScanner t;
  try {
    // Code 203 branches off before ReportSourceError, so nothing reaches the console and the exit
    // code is 214 instead of 1.
    t.scanner.SystemError(203);
    ADD_FAILURE() << "SystemError returned";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 214);
    EXPECT_TRUE(end.IsRuntimeError());
  }
  EXPECT_EQ(t.console.str(), "");
}

}  // namespace
}  // namespace unitdocs
