// Source error reports: the file, the line, the source line and a caret.

#include <ostream>

#include "scanner/scanner.h"
#include "util/errors.h"
#include "util/run_end.h"

namespace unitdocs {

std::string_view SourceErrorText(int number) {
  switch (number) {
    case ErrorNestedFiles: return "Number of nested files exceeds stack size";
    case ErrorSeekSource: return "Error seeking into source file";
    case ErrorLineTooLong: return "Source line length exceeds 127 characters";
    case ErrorUnexpectedEof: return "Unexpected end of file";
    case ErrorImplementationExpected: return "IMPLEMENTATION expected";
    case ErrorUnknownIdentifier: return "Unknown identifier";
    case ErrorInDeclaration: return "Error in declaration";
    default: return {};
  }
}

void Scanner::ReportSourceError(std::string_view text) {
  std::ostream& out = Console();
  if (ShowErrorLocation) {
    ClearProgressLine();
    out << SourceName << '(' << LineNumber << ") " << text << '\n';
    // The console line ends with the host's line end, not with the CR the
    // line reader appended.
    std::string_view line = line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out << line << '\n';
    // Tabs where the line has them keep the caret aligned when the terminal
    // expands them.
    for (int column = 1; column < TokenColumn; ++column) {
      bool tab = column <= static_cast<int>(line_.size()) && line_[column - 1] == '\t';
      out << (tab ? '\t' : ' ');
    }
    out << "^\n";
  } else {
    out << text << '\n';
  }
  out.flush();
  EndRun(1);
}

void Scanner::SourceError(int number) { ReportSourceError(SourceErrorText(number)); }

void Scanner::ExpectedError(int code) {
  std::string message = "\"";
  message += DictKeyOf(KeywordTable, static_cast<std::uint32_t>(code));
  message += "\" expected";
  ReportSourceError(message);
}

void Scanner::OpenFailed(int dosError, const std::string& name, bool atPlace) {
  std::string text = SystemErrorText(static_cast<std::uint16_t>(dosError)) + ": " + name;
  if (atPlace) ReportSourceError(text);
  ClearProgressLine();
  std::ostream& out = Console();
  out << text << '\n';
  out.flush();
  EndRun(1);
}

void Scanner::SystemError(int code) {
  // A shortage of memory ends the run as every other one does, with the advice.
  if (code == 203) EndOutOfMemory();
  ReportSourceError(SystemErrorText(static_cast<std::uint16_t>(code)));
}

}  // namespace unitdocs
