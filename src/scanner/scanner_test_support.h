#pragma once
// Shared helpers of the scanner tests: a scanner writing to a string, token
// lists, and scratch directories of source files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/scanner.h"
#include "util/run_end.h"
#include "util/settings.h"

namespace unitdocs::testing_support {

struct Token {
  int Class;
  int Code;
  std::string Text;
  bool operator==(const Token&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Token& t) {
  std::string shown;
  for (char c : t.Text) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else shown += c;
  }
  return os << "{" << t.Class << "," << t.Code << ",\"" << shown << "\"}";
}

/// A scanner at level 9 whose console is a string, with the unit-start state
/// the driver gives every unit.
struct TestScanner {
  explicit TestScanner(RunSettings settings = {}, bool terminal = false) : scanner(console, terminal) {
    scanner.CoprocessorProbe = [] { return true; };
    scanner.TickCounter = [this] { return tick; };
    scanner.InitScanner(LevelDpmi70, settings);
    scanner.ShowErrorLocation = true;
    scanner.ResetConditionals(Level70);
  }

  /// Tokens until the unit's text ends (which reports "Unexpected end of
  /// file"); the report is left in console.
  std::vector<Token> ScanText(std::string_view text) {
    scanner.OpenSourceText("TEST.PAS", text);
    return ScanOpenFile();
  }

  std::vector<Token> ScanOpenFile() {
    std::vector<Token> tokens;
    try {
      for (;;) {
        scanner.NextToken();
        tokens.push_back({scanner.TokenClass, scanner.TokenCode, scanner.TokenText});
      }
    } catch (const RunEnd& end) {
      exitCode = end.ExitCode();
    }
    return tokens;
  }

  /// The texts of the word tokens of active text, joined by blanks.
  std::string ActiveWords(std::string_view text) {
    std::string words;
    for (const Token& t : ScanText(text)) {
      if (t.Class != ClassWord) continue;
      if (!words.empty()) words += ' ';
      words += t.Text;
    }
    return words;
  }

  /// True when the scan ended at the end of the unit's text.
  bool EndedAtEndOfFile() const {
    return exitCode == 1 && console.str().find("Unexpected end of file") != std::string::npos;
  }

  std::ostringstream console;
  std::uint32_t tick = 0;
  int exitCode = -1;
  Scanner scanner;
};

/// Tokens without blanks and line ends.
inline std::vector<Token> Significant(const std::vector<Token>& tokens) {
  std::vector<Token> out;
  for (const Token& t : tokens)
    if (t.Class != ClassSpace) out.push_back(t);
  return out;
}

/// A scratch directory, removed with its files afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scanner_XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  /// Writes a file (bytes exactly) and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_ : (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
};

}  // namespace unitdocs::testing_support
