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
//   fifos                   optional: names of FIFOs to make before the run,
//                           one per line; the test reads each while the
//                           program runs and compares what came through with
//                           expected/<name>, and the FIFO must still be one
// The folder is copied into a fresh directory and the binary runs there, so
// after the run that directory must hold exactly the inputs and expected/.
//
// Paths longer than a fixture should spell out are written as placeholders,
// in args, fifos, the expected console output, file and folder names and
// expected file contents: @LONGn@ (n a digit) is a relative path of exactly
// 300 characters, three folders whose names hold only n, "_" and digits (so
// upper-casing keeps them), and @ROOT@ is the run directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/test_files.h"

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(UNITDOCS_FIXTURES) / "e2e";

bool IsControlEntry(const std::string& name) {
  return name == "args" || name == "fifos" || name == "expected" || name.rfind("expected.", 0) == 0;
}

/// The 300-character relative path that @LONGn@ stands for.
std::string LongPath(char n) {
  std::string path;
  for (int level = 1; level <= 3; ++level) {
    std::string folder = std::string(1, n) + std::to_string(level);
    folder.resize(level < 3 ? 99 : 100, '_');
    if (!path.empty()) path += '/';
    path += folder;
  }
  return path;
}

/// text with every placeholder replaced (see the top of this file).
std::string Expand(std::string text, const std::string& root) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    std::string value;
    std::size_t length = 0;
    if (text.compare(at, 6, "@ROOT@") == 0) {
      value = root;
      length = 6;
    } else if (text.compare(at, 5, "@LONG") == 0 && at + 6 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 5])) &&
               text[at + 6] == '@') {
      value = LongPath(text[at + 5]);
      length = 7;
    } else {
      ++at;
      continue;
    }
    text.replace(at, length, value);
    at += value.size();
  }
  return text;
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

std::vector<std::string> ReadLines(const fs::path& path, const std::string& root) {
  std::string text;
  ReadFile(path, text);
  text = Expand(text, root);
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

/// The files of a fixture folder (control entries left out) by their
/// expanded relative paths.
std::map<std::string, fs::path> FixtureFiles(const fs::path& folder, const std::string& root, bool control) {
  std::map<std::string, fs::path> files;
  if (!fs::exists(folder)) return files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (control && it.depth() == 0 && IsControlEntry(it->path().filename().string())) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[Expand(fs::relative(it->path(), folder).generic_string(), root)] = it->path();
  }
  return files;
}

/// Reads everything a FIFO delivers while a run goes on. The read end is
/// opened without blocking before the run, so that the program's open for
/// writing does not wait, and drained once more after the run.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) thread_ = std::thread([this] { Drain(); });
  }
  ~FifoReader() {
    Finish();
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }
  /// What came through; call after the run has ended.
  const std::string& Finish() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
      ReadAvailable();
    }
    return bytes_;
  }

 private:
  bool ReadAvailable() {
    char buffer[4096];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) bytes_.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  }
  void Drain() {
    while (!done_) {
      if (!ReadAvailable()) {
        pollfd pfd{fd_, POLLIN, 0};
        ::poll(&pfd, 1, 20);
        if (pfd.revents & POLLHUP) ::usleep(10000);  // no writer: wait, not spin
      }
    }
  }

  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::string bytes_;
};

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
  const std::map<std::string, fs::path> inputFiles = FixtureFiles(folder, root_, true);
  for (const auto& [name, source] : inputFiles) {
    fs::path target = fs::path(root_) / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target);
  }
  const std::set<std::string> inputs = FilesBelow(root_);

  std::vector<std::string> fifoNames = ReadLines(folder / "fifos", root_);
  std::vector<std::unique_ptr<FifoReader>> fifos;
  for (const std::string& name : fifoNames) {
    ASSERT_EQ(::mkfifo((fs::path(root_) / name).c_str(), 0600), 0) << name;
    fifos.push_back(std::make_unique<FifoReader>((fs::path(root_) / name).string()));
    ASSERT_TRUE(fifos.back()->IsOpen()) << name;
  }

  ProgramRun run = RunProgram(UNITDOCS_BINARY, ReadLines(folder / "args", root_));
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

  // The expected files by expanded name; what went into a FIFO is checked
  // here, the regular files below.
  std::map<std::string, fs::path> expectedFiles = FixtureFiles(folder / "expected", root_, false);
  auto expectedBytes = [&](const std::string& name, std::string& bytes) {
    auto found = expectedFiles.find(name);
    if (found == expectedFiles.end() || !ReadFile(found->second, bytes)) return false;
    bytes = Expand(bytes, root_);
    return true;
  };
  for (std::size_t i = 0; i < fifos.size(); ++i) {
    const std::string& name = fifoNames[i];
    std::string want, got = fifos[i]->Finish();
    EXPECT_TRUE(expectedBytes(name, want)) << "no expected/" << name;
    EXPECT_TRUE(want == got) << name << ": " << Difference(want, got);
    EXPECT_TRUE(fs::is_fifo(fs::path(root_) / name)) << name << " is no longer a FIFO";
    expectedFiles.erase(name);
  }

  std::string want;
  if (ReadFile(folder / "expected.stdout", want)) {
    want = Expand(want, root_);
    EXPECT_TRUE(console == want) << "console output: " << Difference(want, console);
  } else if (ReadFile(folder / "expected.stdout_prefix", want)) {
    want = Expand(want, root_);
    EXPECT_TRUE(console.compare(0, want.size(), want) == 0) << "console output: " << Difference(want, console);
    std::string rest = console.size() > want.size() ? console.substr(want.size()) : "";
    EXPECT_NE(rest.find_first_not_of(" \r\n"), std::string::npos) << "the failure was not reported";
    EXPECT_EQ(console.find("Done."), std::string::npos) << Visible(rest);
  } else {
    ADD_FAILURE() << "case without expected.stdout or expected.stdout_prefix";
  }

  // The run leaves exactly the inputs and the expected files: no other
  // output, no temporary file, nothing when it failed.
  std::set<std::string> wanted = inputs;
  for (const auto& entry : expectedFiles) wanted.insert(entry.first);
  std::set<std::string> present = FilesBelow(root_);
  for (const std::string& name : wanted) {
    EXPECT_TRUE(present.count(name)) << "missing file " << name;
  }
  for (const std::string& name : present) {
    EXPECT_TRUE(wanted.count(name)) << "unexpected file " << name;
  }
  for (const std::string& name : wanted) {
    // An input not listed in expected/ must still hold its fixture bytes.
    std::string wantBytes, actualBytes;
    if (!expectedBytes(name, wantBytes) && inputFiles.count(name)) ReadFile(inputFiles.at(name), wantBytes);
    if (!ReadFile(fs::path(root_) / name, actualBytes)) continue;  // reported above
    EXPECT_TRUE(wantBytes == actualBytes) << name << ": " << Difference(wantBytes, actualBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RunEndToEnd, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace unitdocs
