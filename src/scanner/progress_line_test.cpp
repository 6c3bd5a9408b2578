/*
 * Checks the exact characters sent to the console, first from ProgressLine alone and then from a
 * scanner that reads small units. Each case compares a terminal's or a log's whole output, or the
 * counts picked out of it, so a changed order of clearing, naming and counting shows up at once.
 */
#include "scanner/progress_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

using testing_support::ScratchDir;
using testing_support::TestScanner;

TEST(ProgressLine, CounterIsRedrawnInPlace) {
  std::ostringstream out;
  ProgressLine line(out, true);
  line.WriteProgress("U.PAS");
  line.ShowLineCount(9);
  line.ShowLineCount(10);
  // "U.PAS" and "(10)" make 5 + 4 columns; the 3 columns of "(9)" no longer count.
  EXPECT_EQ(line.ProgressColumns(), 9);
  line.ClearProgressLine();
  line.WriteProgress("I.INC");
  line.EndProgressLine();
  EXPECT_EQ(out.str(), "U.PAS(9)\b \b\b \b\b \b(10)\r         \rI.INC\n");
  EXPECT_EQ(line.ProgressColumns(), 0);
}

TEST(ProgressLine, ClearingALogLineEndsIt) {
  std::ostringstream out;
  ProgressLine line(out, false);
  line.ClearProgressLine();  // nothing written yet: nothing to end
  line.WriteProgress("U.PAS");
  line.ClearProgressLine();
  line.WriteProgress("I.INC");
  line.ShowLineCount(3);
  line.EndProgressLine();
  EXPECT_EQ(out.str(), "U.PAS\nI.INC(3)\n");
}

// Reads a unit of three lines whose second line includes a file of one line,
// with the tick count standing still, and returns the console output.
std::string ProgressOfUnitWithInclude(bool terminal, std::string& includePath) {
  ScratchDir dir;
  // The path is handed back because the progress line shows the include file under its full host
  // path.
  includePath = dir.Write("i.inc", "x\r\n");
  RunSettings settings;
  settings.IncludeDirArgs = {dir.Path()};
  TestScanner t(settings, terminal);
  t.scanner.ShowProgress = true;
  t.scanner.OpenSourceText("U.PAS", "a\r\n{$I I.INC}\r\nb\r\n");
  // Stops at "b", before the third line's end, so the closing call is what writes the final count.
  do t.scanner.NextToken();
  while (t.scanner.TokenText != "b");
  t.scanner.CloseSourceFile();
  return t.console.str();
}

TEST(ProgressLine, OneLinePerFileOnATerminal) {
  std::string inc;
  std::string out = ProgressOfUnitWithInclude(true, inc);
  const std::string erase3 = "\b \b\b \b\b \b";
  EXPECT_EQ(out, "\r\rU.PAS(1)" + erase3 + "(1)" + "\r        \r" + inc + "(1)" + erase3 + "(1)" + erase3 +
                     "(2)\nU.PAS(2)" + erase3 + "(3)\n");
}

TEST(ProgressLine, LogsGetNamesAndFinalCountsOnly) {
  std::string inc;
  std::string out = ProgressOfUnitWithInclude(false, inc);
  EXPECT_EQ(out, "U.PAS\n" + inc + "(2)\nU.PAS(3)\n");
}

TEST(ProgressLine, LineCountIsRedrawnAtMostEveryFiveTicks) {
  TestScanner t({}, true);
  t.scanner.ShowProgress = true;
  t.scanner.TickCounter = [&t] { return t.tick++; };  // one tick per line
  std::string text;
  for (int i = 0; i < 12; ++i) text += "x\r\n";
  t.scanner.OpenSourceText("U.PAS", text);
  for (int lineEnds = 0; lineEnds < 12;) {
    t.scanner.NextToken();
    // Adds 1 for a line end token and 0 for others, so the loop stops after the twelfth.
    lineEnds += t.scanner.TokenText == "\r\n";
  }
  t.scanner.CloseSourceFile();
  std::string out = t.console.str();
  std::vector<std::string> counts;
  std::regex count("\\((\\d+)\\)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), count); it != std::sregex_iterator(); ++it)
    counts.push_back((*it)[1]);
  // At opening, then lines 1, 6 and 11 (ticks 0, 5, 10), then at closing.
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "6", "11", "12"}));
}

TEST(ProgressLine, ReportClearsTheProgressLineFirst) {
  TestScanner t({}, true);
  t.scanner.ShowProgress = true;
  t.ScanText("x");
  // "TEST.PAS(1)" takes 11 columns, hence 11 blanks before the report.
  EXPECT_EQ(t.console.str(), "\r\rTEST.PAS(1)\b \b\b \b\b \b(1)\r           \rTEST.PAS(2) Unexpected end of file\nx\n ^\n");
}

}  // namespace
}  // namespace unitdocs
