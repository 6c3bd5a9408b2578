/*
 * Tracks how many columns the current console line holds, so that a clear or a redraw touches just
 * those columns.
 */
#include "scanner/progress_line.h"

#include <ostream>
#include <string>

namespace unitdocs {

void ProgressLine::ClearProgressLine() {
  if (terminal_) {
    *out_ << '\r' << std::string(static_cast<std::size_t>(progressColumns_), ' ') << '\r';
  } else if (progressColumns_ > 0) {
    *out_ << '\n';
  }
  progressColumns_ = 0;
  counterColumns_ = 0;
}

void ProgressLine::EndProgressLine() {
  *out_ << '\n';
  progressColumns_ = 0;
  counterColumns_ = 0;
}

void ProgressLine::WriteProgress(std::string_view text) {
  *out_ << text;
  progressColumns_ += static_cast<int>(text.size());
  if (terminal_) out_->flush();
}

void ProgressLine::ShowLineCount(std::uint32_t n) {
  // The old counter leaves the total before WriteProgress adds the new one: 8 columns with "(9)"
  // drop to 5, then grow to 9 with "(10)".
  progressColumns_ -= counterColumns_;
  for (int i = 0; i < counterColumns_; ++i) *out_ << "\b \b";
  int before = progressColumns_;
  WriteProgress("(" + std::to_string(n) + ")");
  counterColumns_ = progressColumns_ - before;
}

}  // namespace unitdocs
