// Whole runs of the real binary on the fixture cases of tests/fixtures/e2e.
//
// Each case folder holds the source files of one run and:
//   args                    the command-line arguments, one per line
//   expected/               every file the run must leave beside the sources,
//                           byte for byte (an input that must stay untouched
//                           is listed there too)
//   expected.stdout         the console output after the two banner lines, or
//   expected.stdout_prefix  its start, for a run that fails while writing: the
//                           rest must report something and must not say "Done."
//   expected.exitcode       the exit code
// The folder is copied into a fresh directory and the binary runs there, so
// after the run that directory must hold exactly the inputs and expected/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/test_files.h"

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(UNITDOCS_FIXTURES) / "e2e";

bool IsControlEntry(const std::string& name) {
  return name == "args" || name == "expected" || name.rfind("expected.", 0) == 0;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCases, error)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

std::vector<std::string> ReadArgs(const fs::path& path) {
  std::string text;
  ReadFile(path, text);
  std::vector<std::string> args;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) args.push_back(line);
  }
  return args;
}

/// Every regular file below root, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).generic_string());
  }
  return files;
}

/// One line of bytes made readable: control bytes and bytes from 127 up as
/// \xNN, so that CR, the emphasis and link bytes of the help text show.
std::string Visible(const std::string& line) {
  std::string text;
  for (unsigned char c : line) {
    if (c < 32 || c >= 127 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size() - 1;
    lines.push_back(bytes.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

/// Where two byte strings first differ, with a few lines of each around it.
std::string Difference(const std::string& expected, const std::string& actual) {
  std::size_t offset = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
                       expected.begin();
  std::vector<std::string> want = SplitLines(expected);
  std::vector<std::string> got = SplitLines(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  std::ostringstream text;
  text << "first difference at byte " << offset << " (line " << line + 1 << "); sizes " << expected.size()
       << " expected, " << actual.size() << " actual\n";
  std::size_t from = line >= 3 ? line - 3 : 0;
  for (const auto& [title, lines] : {std::pair{"expected", &want}, std::pair{"actual", &got}}) {
    text << "--- " << title << ":\n";
    for (std::size_t i = from; i < lines->size() && i < line + 6; ++i) {
      text << (i == line ? "> " : "  ") << Visible((*lines)[i]) << "\n";
    }
  }
  return text.str();
}

class RunEndToEnd : public TempDirTest, public testing::WithParamInterface<std::string> {};

TEST_P(RunEndToEnd, Case) {
  const fs::path folder = kCases / GetParam();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (IsControlEntry(name)) continue;
    fs::copy(entry.path(), fs::path(root_) / name, fs::copy_options::recursive);
  }
  const std::set<std::string> inputs = FilesBelow(root_);

  ProgramRun run = RunProgram(UNITDOCS_BINARY, ReadArgs(folder / "args"));
  ASSERT_EQ(run.signal, 0) << "the run was ended by signal " << run.signal << "; output:\n" << run.output;

  std::string exitText;
  ASSERT_TRUE(ReadFile(folder / "expected.exitcode", exitText)) << "case without expected.exitcode";
  EXPECT_EQ(run.exitCode, std::stoi(exitText)) << "console output:\n" << run.output;

  // The banner's wording is the program's own; the rest is compared.
  std::size_t first = run.output.find('\n');
  std::size_t second = first == std::string::npos ? first : run.output.find('\n', first + 1);
  ASSERT_NE(second, std::string::npos) << "no banner: " << Visible(run.output);
  EXPECT_EQ(run.output.rfind("UNITDOCS", 0), 0u) << Visible(run.output.substr(0, first));
  std::string console = run.output.substr(second + 1);

  std::string want;
  if (ReadFile(folder / "expected.stdout", want)) {
    EXPECT_TRUE(console == want) << "console output: " << Difference(want, console);
  } else if (ReadFile(folder / "expected.stdout_prefix", want)) {
    EXPECT_TRUE(console.compare(0, want.size(), want) == 0) << "console output: " << Difference(want, console);
    std::string rest = console.size() > want.size() ? console.substr(want.size()) : "";
    EXPECT_NE(rest.find_first_not_of(" \r\n"), std::string::npos) << "the failure was not reported";
    EXPECT_EQ(console.find("Done."), std::string::npos) << Visible(rest);
  } else {
    ADD_FAILURE() << "case without expected.stdout or expected.stdout_prefix";
  }

  // The run leaves exactly the inputs and the expected files: no other
  // output, no temporary file, nothing when it failed.
  const fs::path expectedDir = folder / "expected";
  std::set<std::string> wanted = inputs;
  for (const std::string& name : FilesBelow(expectedDir)) wanted.insert(name);
  std::set<std::string> present = FilesBelow(root_);
  for (const std::string& name : wanted) {
    EXPECT_TRUE(present.count(name)) << "missing file " << name;
  }
  for (const std::string& name : present) {
    EXPECT_TRUE(wanted.count(name)) << "unexpected file " << name;
  }
  for (const std::string& name : wanted) {
    // An input not listed in expected/ must still hold its fixture bytes.
    fs::path source = fs::exists(expectedDir / name) ? expectedDir / name : folder / name;
    std::string expectedBytes, actualBytes;
    ReadFile(source, expectedBytes);
    if (!ReadFile(fs::path(root_) / name, actualBytes)) continue;  // reported above
    EXPECT_TRUE(expectedBytes == actualBytes) << name << ": " << Difference(expectedBytes, actualBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RunEndToEnd, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace unitdocs
