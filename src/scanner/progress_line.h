#pragma once
// The console line that shows which source file is read and how far, such
// as UNIT1.PAS(125), with the count redrawn in place on a terminal.

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace unitdocs {

class ProgressLine {
 public:
  /// Writes to out; terminal says whether in-place redraws are shown there.
  ProgressLine(std::ostream& out, bool terminal) : out_(&out), terminal_(terminal) {}

  /// On a terminal: CR, as many blanks as were written, CR. Elsewhere a line
  /// end when something was written, so that a log keeps one line per file.
  void ClearProgressLine();
  /// A line end; the line is empty again.
  void EndProgressLine();
  /// Writes text without a line end.
  void WriteProgress(std::string_view text);
  /// Erases the previous "(n)" counter with backspaces and writes "(n)".
  void ShowLineCount(std::uint32_t n);

  bool IsTerminal() const { return terminal_; }
  std::ostream& Out() const { return *out_; }
  /// Characters on the line since it was last cleared or ended.
  int ProgressColumns() const { return progressColumns_; }

 private:
  std::ostream* out_;
  bool terminal_;
  int progressColumns_ = 0;
  int counterColumns_ = 0;  // how many of progressColumns_ the counter takes
};

}  // namespace unitdocs
