// The TeX help files typeset with the shipped unitdocs.sty, as a user would:
// pdflatex, makeindex, pdflatex. The examples and the byte-torture unit, in
// every code page that /C knows, must give a PDF without a TeX or makeindex
// error and without an undefined reference; the letters of each code page
// must come out of the PDF as the characters they are. The examples' PDF is
// also rendered to PNG pages in the build folder, to be looked at.
//
// Without pdflatex, makeindex and pdftotext the tests are skipped, unless
// UNITDOCS_REQUIRE_READERS=1 asks for them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "driver/test_files.h"
#include "platform/code_page.h"
#include "support/byte_torture.h"

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

/// The full path of program in PATH, or '' when it is not there.
std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool ReadersRequired() {
  const char* value = std::getenv("UNITDOCS_REQUIRE_READERS");
  return value != nullptr && std::string(value) == "1";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The lines of a TeX log that report an error or an undefined reference.
std::vector<std::string> LogFaults(const std::string& log) {
  static const char* const kFaults[] = {
      "undefined references", "Reference `", "has been referenced but does not exist", "Undefined control sequence",
      "Emergency stop",       "Fatal error",
  };
  std::vector<std::string> faults;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    bool fault = line.starts_with("! ");
    for (const char* f : kFaults) fault = fault || line.find(f) != std::string::npos;
    if (fault) faults.push_back(line);
  }
  return faults;
}

/// Runs program with args inside dir.
ProgramRun RunIn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  fs::path before = fs::current_path();
  fs::current_path(dir);
  ProgramRun run = RunProgram(program, args, 300);
  fs::current_path(before);
  return run;
}

struct Case {
  const char* Set;      // "examples" or "torture"
  const char* CodePage; // the /C value
  bool RawTabs;         // /T0: tabs reach the help file as tab bytes
};

std::string CaseName(const Case& c) {
  std::string name = std::string(c.Set) + "_" + c.CodePage + (c.RawTabs ? "_tabs" : "");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void PrintTo(const Case& c, std::ostream* out) { *out << CaseName(c); }

class TexTypeset : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* program : {"pdflatex", "makeindex", "pdftotext", "pdftoppm"}) {
      std::string found = FindProgram(program);
      if (found.empty()) {
        if (ReadersRequired()) FAIL() << program << " is not installed and UNITDOCS_REQUIRE_READERS=1";
        GTEST_SKIP() << program << " is not installed";
      }
      programs_[program] = found;
    }
    // The style as a user gets it: from the repository, through TEXINPUTS.
    setenv("TEXINPUTS", (std::string(UNITDOCS_SOURCE_DIR) + ":").c_str(), 1);
  }

  std::map<std::string, std::string> programs_;
};

TEST_P(TexTypeset, GivesAPdfWithoutErrors) {
  const Case& c = GetParam();
  const fs::path dir = fs::absolute(fs::path("typeset") / CaseName(c));
  fs::remove_all(dir);
  fs::create_directories(dir);

  // Fonts that TeX makes on first use (the Cyrillic metrics) go here, so the
  // test needs no home directory and leaves nothing in it.
  setenv("TEXMFVAR", (dir / "texmf-var").c_str(), 1);

  std::vector<std::string> args{"/FT", std::string("/C") + c.CodePage};
  if (c.RawTabs) args.push_back("/T0");
  std::string job;
  if (std::string(c.Set) == "examples") {
    job = "EXAMPLES";
    for (const char* unit : {"geometry.pas", "shapes.pas", "widgets.pas"})
      args.push_back(std::string(UNITDOCS_SOURCE_DIR) + "/examples/" + unit);
  } else {
    job = "BYTES";
    args.push_back(WriteByteTortureSet(MakeByteTortureSet(), dir.string()));
  }
  args.push_back("/O" + job + ".TEX");
  ProgramRun unitdocs = RunIn(dir, UNITDOCS_BINARY, args);
  ASSERT_EQ(unitdocs.exitCode, 0) << unitdocs.output;

  const std::vector<std::string> latex{"-interaction=nonstopmode", "-halt-on-error", job + ".TEX"};
  ProgramRun first = RunIn(dir, programs_["pdflatex"], latex);
  ASSERT_EQ(first.exitCode, 0) << "pdflatex: " << testing::PrintToString(LogFaults(ReadFile(dir / (job + ".log"))));
  ProgramRun index = RunIn(dir, programs_["makeindex"], {job});
  ASSERT_EQ(index.exitCode, 0);
  std::string indexLog = ReadFile(dir / (job + ".ilg"));
  EXPECT_NE(indexLog.find(" 0 rejected"), std::string::npos) << indexLog;
  EXPECT_NE(indexLog.find(" 0 warnings"), std::string::npos) << indexLog;
  ProgramRun second = RunIn(dir, programs_["pdflatex"], latex);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(LogFaults(ReadFile(dir / (job + ".log"))), std::vector<std::string>{});

  // The text of the PDF holds the code page's letters as characters.
  ProgramRun text = RunIn(dir, programs_["pdftotext"], {"-enc", "UTF-8", job + ".pdf", job + ".txt"});
  ASSERT_EQ(text.exitCode, 0);
  std::string pdfText = ReadFile(dir / (job + ".txt"));
  if (std::string(c.Set) == "examples") {
    EXPECT_NE(pdfText.find("TShape"), std::string::npos);
    ProgramRun pages = RunIn(dir, programs_["pdftoppm"], {"-r", "100", "-png", job + ".pdf", "page"});
    EXPECT_EQ(pages.exitCode, 0);
    EXPECT_TRUE(fs::exists(dir / "page-1.png") || fs::exists(dir / "page-01.png"));
  } else {
    // Letters that stand side by side in the unit's string constants.
    struct Letters {
      const char* CodePage;
      std::string Bytes;
    };
    const Letters letters[] = {
        {"437", "\x83\x84\x85\x86\x87\x88"}, {"850", "\xE4\xE5\xE6\xE7\xE8"},
        {"866", "\x83\x84\x85\x86\x87\x88"}, {"1252", "\xC0\xC1\xC2\xC3\xC4\xC5"},
    };
    for (const Letters& l : letters) {
      if (std::string(l.CodePage) != c.CodePage) continue;
      Utf8Converter converter(*CodePageNamed(l.CodePage));
      std::string expected(converter.Convert(l.Bytes));
      EXPECT_NE(pdfText.find(expected), std::string::npos) << "no " << expected << " in the PDF's text";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, TexTypeset,
                         testing::Values(Case{"examples", "437", false}, Case{"examples", "850", false},
                                         Case{"examples", "866", false}, Case{"examples", "1252", false},
                                         Case{"examples", "UTF-8", false}, Case{"torture", "437", false},
                                         Case{"torture", "850", false},
                                         Case{"torture", "866", false}, Case{"torture", "1252", false},
                                         Case{"torture", "UTF-8", false}, Case{"torture", "437", true}),
                         [](const testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace unitdocs
