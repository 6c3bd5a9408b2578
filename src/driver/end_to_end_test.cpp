// Runs the real binary in a fresh directory and compares its output bytes
// and exit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "driver/test_files.h"

namespace unitdocs {
namespace {

using Result = ProgramRun;

// Starts a separate process, so the banner, the order of the output and the exit status are those
// a user gets, which the in-process parser tests do not cover.
Result RunUnitdocs(const std::vector<std::string>& args) { return RunProgram(UNITDOCS_BINARY, args); }

// Spelled out here instead of being taken from ShowUsage, so that the wording is really tested; a
// change to the usage text has to be made in both places.
const char kUsage[] =
    "\n"
    "Usage: UNITDOCS [options] filespec [filespec...]\n"
    "\n"
    "UNITDOCS parses the interface section of Turbo Pascal 4.0 to 7.0\n"
    "units to summarize the public methods, procedures, and functions.\n"
    "\n"
    "Options:\n"
    "  /C name      source code page: 437 (default), 850, 866, 1252, UTF-8\n"
    "  /D sym       define symbol for conditional compilation\n"
    "  /FB          write Borland .TPH format\n"
    "  /FH          write HELPC .HDF format\n"
    "  /FP          write LEAFCOMP .TXT format\n"
    "  /FT          write TeX .TEX format\n"
    "  /FW          write one HTML page\n"
    "  /I dirs      search list for include files\n"
    "  /L           set link buffer to disk\n"
    "  /O filename  output filename\n"
    "  /S           sort the \"See also\" tables\n"
    "  /T nn        set tabs to nn columns (default 8)\n"
    "  /U dirs      search list for used units\n"
    "  /$A+, etc    compiler switches for conditional compilation\n";

// The two banner lines that start every run.
std::string Banner() {
  // Takes the banner from a run without arguments by cutting its output after the second newline.
  // With fewer than two newlines the whole output is returned, and the line count in the first
  // test then fails.
  std::string output = RunUnitdocs({}).output;
  std::size_t second = output.find('\n');
  std::size_t end = second == std::string::npos ? second : output.find('\n', second + 1);
  return end == std::string::npos ? output : output.substr(0, end + 1);
}

using EndToEnd = TempDirTest;

TEST_F(EndToEnd, NoArgumentsPrintsBannerThenUsage) {
  Result result = RunUnitdocs({});
  EXPECT_EQ(result.exitCode, 0);
  std::string banner = Banner();
  // Banner is cut from the same program's output, so comparing with it alone would prove little;
  // these two checks pin down its first word and its two lines.
  EXPECT_EQ(banner.rfind("UNITDOCS ", 0), 0u) << banner;
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 2);
  EXPECT_EQ(result.output, banner + kUsage);
}

TEST_F(EndToEnd, UnknownArgumentShowsItUpperCasedThenUsage) {
  for (std::string arg : {"/x", "-fbx", "/F", "/Q", "/FX"}) {
    std::string upper = arg;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The final /T has no value, so if parsing went on past the unknown argument the output would
    // be " Tab size missing" instead.
    Result result = RunUnitdocs({"/FP", arg, "/T"});
    EXPECT_EQ(result.exitCode, 1) << arg;
    EXPECT_EQ(result.output, Banner() + "\nUnknown command line argument " + upper + "\n" + kUsage);
  }
}

TEST_F(EndToEnd, MissingValuesAndBadTabSizesEndWithExitCode1) {
  // In the last case the valid /T8 does not help: the later value is checked too, and the message
  // names "12a", the argument that held it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/D"}, " /D symbol missing\n"},         {{"/FH", "/I"}, " Include directory missing\n"},
      {{"/O"}, " Output filename missing\n"},   {{"-t"}, " Tab size missing\n"},
      {{"/U"}, " /U directory list missing\n"}, {{"/T", "x"}, " Bad tab size: x\n"},
      {{"/Tx"}, " Bad tab size: /Tx\n"},        {{"/T8", "-T", "12a"}, " Bad tab size: 12a\n"},
  };
  const std::string banner = Banner();
  for (const auto& [args, message] : cases) {
    Result result = RunUnitdocs(args);
    EXPECT_EQ(result.exitCode, 1) << args.back();
    EXPECT_EQ(result.output, banner + message);
  }
  EXPECT_TRUE(std::filesystem::is_empty(root_));  // nothing written on failure
}

TEST_F(EndToEnd, HelpAndVersionQueriesEndWithExitCode0) {
  // Help asked for ends with 0, whereas the same text after an unknown argument ends with 1. For
  // --version the banner alone is the answer, so nothing is expected after it.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-h"}, kUsage}, {{"--help"}, kUsage}, {{"/FP", "-?"}, kUsage}, {{"/?"}, kUsage}, {{"--version"}, ""},
  };
  const std::string banner = Banner();
  for (const auto& [args, output] : cases) {
    Result result = RunUnitdocs(args);
    EXPECT_EQ(result.exitCode, 0) << args.back();
    EXPECT_EQ(result.output, banner + output);
  }
}

TEST_F(EndToEnd, FileArgumentsThatDocumentNothingEndWithExitCode1) {
  // A directory that exists but holds no .PAS file is reported like a missing one, under the name
  // that was typed and not as the "*.PAS" specification built from it.
  std::filesystem::create_directory("empty");
  std::ofstream("empty/notes.txt") << "no units here\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/FP", "mising.pas"}, "File not found: mising.pas\n"},
      {{"/FP", "nodir/"}, "File not found: nodir/\n"},
      {{"/FP", "*.PAS"}, "File not found: *.PAS\n"},
      {{"/FP", "empty", "mising"}, "File not found: empty\nFile not found: mising\n"},
  };
  const std::string banner = Banner();
  for (const auto& [args, reports] : cases) {
    Result result = RunUnitdocs(args);
    EXPECT_EQ(result.exitCode, 1) << args.back();
    // A file that is not found does not stop the run: both passes still take place, and the
    // failure shows at the end in the message and exit code. The usage text is not printed here,
    // unlike in a run without file arguments.
    EXPECT_EQ(result.output, banner + reports + "Pass 1 ...\nPass 2 ...\n\n No unit documented\n");
  }
}

TEST_F(EndToEnd, OptionsWithoutFilesDocumentNoUnit) {
  // The "4" is consumed by /T and so is no file argument, and "/U -" empties the search list, so
  // the queue stays empty.
  Result result = RunUnitdocs({"/FP", "/L", "/T", "4", "/U", "-"});
  EXPECT_EQ(result.exitCode, 0);
  // Both passes run over nothing; no statistics, no help file, then usage.
  EXPECT_EQ(result.output, Banner() + "Pass 1 ...\nPass 2 ...\n\n" + kUsage);
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

// The process leaves the run's memory to the system, but not its temporary
// files: with /L the store of topic text is a file in the current directory.
TEST_F(EndToEnd, RunsWithTheLinkBufferOnDiskLeaveNoTemporaryFile) {
  // A small but complete unit with one described constant, so that each format has some text to
  // write.
  std::ofstream("shapes.pas") << "unit Shapes;\ninterface\nconst\n  Max = 10; { The largest. }\nimplementation\nend.\n";
  for (const char* format : {"/FP", "/FH", "/FB"}) {
    // The output name is relative, so the help file lands in the directory that is listed below.
    // Each later format finds the shapes.out of the one before and has to replace it.
    Result result = RunUnitdocs({format, "/L", "/Oshapes.out", "shapes.pas"});
    EXPECT_EQ(result.exitCode, 0) << format << "\n" << result.output;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) left.push_back(entry.path().filename());
    // directory_iterator gives entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    // An exact list catches a leftover under any name, and also a help file that was not written.
    EXPECT_EQ(left, (std::vector<std::string>{"shapes.out", "shapes.pas"})) << format;
  }
}

}  // namespace
}  // namespace unitdocs
