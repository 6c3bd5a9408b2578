/*
 * Runs argument lists through ParseCommandLine and compares what they leave behind: settings,
 * queued source files, printed text and the way the run ended. A test first creates the files it
 * needs with Touch in a temporary directory, which is also the working directory, so relative
 * names resolve there. Parse then fills a Parsed record, and Queued splits its queue into
 * documented and undocumented files. Settings and queue accumulate across arguments, so each
 * command line gets a fresh Parsed. Expected help text comes from ShowUsage itself, which leaves
 * its wording free to change without touching the tests.
 */
#include "driver/command_line.h"

#include "driver/test_files.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

using Args = std::vector<std::string>;

// What a command line left behind: settings, queue, and how the run ended.
struct Parsed {
  RunSettings settings;
  SourceQueue queue;
  std::string output;
  int exitCode = -1;  // -1: ParseCommandLine returned
};

// Fills the caller's record instead of returning one, so settings made before a RunEnd was thrown
// can still be checked. The capture is read after the catch, which collects the output whether the
// parser returned or ended the run.
void Parse(const Args& args, Parsed& parsed) {
  testing::internal::CaptureStdout();
  try {
    ParseCommandLine(args, parsed.settings, parsed.queue);
  } catch (const RunEnd& end) {
    parsed.exitCode = end.ExitCode();
  }
  parsed.output = testing::internal::GetCapturedStdout();
}

// ShowUsage ends by throwing RunEnd, so the text has to be collected after the throw. GoogleTest
// allows one stdout capture at a time: call this before or after Parse, not while a capture is
// open.
std::string UsageText() {
  testing::internal::CaptureStdout();
  EXPECT_THROW(ShowUsage(), RunEnd);
  return testing::internal::GetCapturedStdout();
}

// Keeps queue order and duplicates, which the ordering tests depend on. Files named as arguments
// are the documented ones; those found through the unit search list are not.
std::vector<std::string> Queued(const SourceQueue& queue, bool documented) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < queue.Count(); ++i) {
    if (queue.At(i).Documented == documented) paths.push_back(queue.At(i).HostPath);
  }
  return paths;
}

using CommandLineTest = TempDirTest;

TEST_F(CommandLineTest, UsageLinesAlignDescriptionsInColumn16) {
  std::string usage = UsageText();
  std::size_t options = usage.find("Options:\n");
  ASSERT_NE(options, std::string::npos);
  // Skips the nine characters of "Options:\n". Everything after it is checked as an option line,
  // so the options must be the last section of the usage text.
  std::istringstream lines(usage.substr(options + 9));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // Stops the test on a short line, because the checks below index up to line[15]. Index 15 is
    // column 16 counted from 1.
    ASSERT_GE(line.size(), 16u) << line;
    EXPECT_EQ(line.substr(0, 3), "  /") << line;
    EXPECT_EQ(line[14], ' ') << line;
    EXPECT_NE(line[15], ' ') << line;
  }
  EXPECT_EQ(count, 14);
}

TEST_F(CommandLineTest, NoArgumentsShowsUsage) {
  Parsed parsed;
  Parse({}, parsed);
  EXPECT_EQ(parsed.exitCode, 0);
  EXPECT_EQ(parsed.output, UsageText());
}

TEST_F(CommandLineTest, TabSizes) {
  struct Case {
    Args args;
    std::int16_t tabSize;
    bool expand;
  };
  // A value may be attached or be the next argument, and hexadecimal is accepted: $8 and 8H give
  // 8, 0x10 gives 16. The last /T wins, and expansion follows it: /T3 /T0 /T2 ends at 2 with
  // expansion on, /T4 /T0 at 0 with it off.
  const Case cases[] = {
      {{"/t8"}, 8, true},   {{"-T", "8"}, 8, true}, {{"/T8H"}, 8, true},  {{"/T", "$8"}, 8, true},
      {{"/T", "0"}, 0, false}, {{"/T0x10"}, 16, true}, {{"/T", "4 "}, 4, true}, {{"/T3", "/T0", "/T2"}, 2, true},
      {{"/T", "0", "/T", "4"}, 4, true}, {{"/T4", "/T0"}, 0, false},
  };
  for (const Case& c : cases) {
    Parsed parsed;
    Parse(c.args, parsed);
    EXPECT_EQ(parsed.exitCode, -1) << c.args[0];
    EXPECT_EQ(parsed.settings.TabSize, c.tabSize) << c.args[0];
    EXPECT_EQ(parsed.settings.ExpandTabs, c.expand) << c.args[0];
  }
}

TEST_F(CommandLineTest, FatalErrorsForMissingValuesAndBadTabSizes) {
  // A bad separate value is quoted alone ("x"), an attached one with its whole argument ("/Tx").
  // 99999 is a number but exceeds 32767, the most a std::int16_t holds.
  const std::pair<Args, std::string> cases[] = {
      {{"/D"}, " /D symbol missing\n"},
      {{"/C"}, " Code page missing\n"},
      {{"/I"}, " Include directory missing\n"},
      {{"-o"}, " Output filename missing\n"},
      {{"/T"}, " Tab size missing\n"},
      {{"/FB", "/U"}, " /U directory list missing\n"},
      {{"/T", "x"}, " Bad tab size: x\n"},
      {{"/Tx"}, " Bad tab size: /Tx\n"},
      {{"/T", "99999"}, " Bad tab size: 99999\n"},
  };
  for (const auto& [args, message] : cases) {
    Parsed parsed;
    Parse(args, parsed);
    EXPECT_EQ(parsed.exitCode, 1) << args[0];
    // Compares the whole output, so these errors must not print the usage text as unknown
    // arguments do.
    EXPECT_EQ(parsed.output, message);
  }
}

TEST_F(CommandLineTest, FormatOptions) {
  const std::tuple<std::string, std::uint8_t, std::string> cases[] = {
      {"/fb", FormatTph, "TPH"}, {"-FB", FormatTph, "TPH"}, {"/Fb", FormatTph, "TPH"},
      {"/FH", FormatHdf, "HDF"}, {"-fp", FormatTxt, "TXT"}, {"/Ft", FormatTex, "TEX"},
      {"-fw", FormatHtml, "HTML"},
  };
  for (const auto& [arg, format, extension] : cases) {
    Parsed parsed;
    // /FP goes first so that the option under test has to replace an earlier choice; -fp merely
    // repeats it.
    Parse({"/FP", arg}, parsed);
    EXPECT_EQ(parsed.exitCode, -1) << arg;
    EXPECT_EQ(parsed.settings.OutputFormat, format) << arg;
    EXPECT_EQ(parsed.settings.OutputExtension, extension) << arg;
  }
}

TEST_F(CommandLineTest, CodePages) {
  // /FT alone shows that 437 applies when no /C is given. The last case shows that a later /C
  // replaces an earlier one.
  const std::pair<Args, CodePageCode> cases[] = {
      {{"/FT"}, CodePage437},          {{"/C850"}, CodePage850},          {{"-c", "866"}, CodePage866},
      {{"/C", "cp1252"}, CodePage1252}, {{"/Cutf-8"}, CodePageUtf8},      {{"/C866", "/C", "437"}, CodePage437},
  };
  for (const auto& [args, page] : cases) {
    Parsed parsed;
    Parse(args, parsed);
    EXPECT_EQ(parsed.exitCode, -1) << args[0];
    EXPECT_EQ(parsed.settings.SourceCodePage, page) << args[0];
  }
  // An unknown name is a usage error: the usage text, exit code 1, and no
  // later argument read.
  Parsed unknown;
  // The final /O has no value, so reading on to it would add " Output filename missing" to the
  // output.
  Parse({"/C", "1251", "/O"}, unknown);
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.output, "\nUnknown code page 1251\n" + UsageText());
}

TEST_F(CommandLineTest, UnknownArgumentsShowUsageWithExitCode1) {
  const std::string usage = UsageText();
  for (std::string arg : {"/F", "/FBX", "/fz", "-x", "-"}) {
    Parsed parsed;
    Parse({"/L", arg, "/O"}, parsed);  // stops at the unknown one: no "missing"
    std::string upper = arg;
    // The message shows the argument in upper case, so /fz is reported as /FZ. The cast to
    // unsigned char keeps std::toupper defined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parsed.exitCode, 1) << arg;
    EXPECT_EQ(parsed.output, "\nUnknown command line argument " + upper + "\n" + usage);
  }
}

TEST_F(CommandLineTest, HelpAndVersionQueriesEndWithExitCode0) {
  Touch("a.pas");
  const std::string usage = UsageText();
  const std::pair<Args, std::string> cases[] = {
      {{"-h"}, usage}, {{"--help"}, usage}, {{"/FP", "-?"}, usage}, {{"/?"}, usage}, {{"--version"}, ""},
      {{"a.pas", "--version", "/Q"}, ""},
  };
  for (const auto& [args, output] : cases) {
    Parsed parsed;
    Parse(args, parsed);
    EXPECT_EQ(parsed.exitCode, 0) << args.back();
    EXPECT_EQ(parsed.output, output) << args.back();
  }
  // As the value of an option it is only a value.
  Parsed value;
  Parse({"/O", "--help"}, value);
  EXPECT_EQ(value.exitCode, -1);
  EXPECT_EQ(value.settings.OutputHostPath, "--help");
}

TEST_F(CommandLineTest, LongArgumentsAreKeptWhole) {
  // 301 characters in all, yet each component is only 150, within the usual 255-byte limit on a
  // single file name.
  const std::string dir = std::string(150, 'd') + "/" + std::string(150, 'e');
  Touch(dir + "/umbrella.pas");
  Touch(dir + "/u.pas");  // what a cut argument would name
  Parsed parsed;
  Parse({"/O" + std::string(200, 'a') + "\\" + std::string(100, 'b'), "/U", "-", dir + "/umbrella", "/I" + dir + ";" + dir + "x"},
        parsed);
  EXPECT_EQ(parsed.exitCode, -1) << parsed.output;
  EXPECT_EQ(parsed.settings.OutputHostPath, std::string(200, 'a') + "/" + std::string(100, 'b'));
  EXPECT_EQ(parsed.settings.OutputFileName, std::string(200, 'A') + "/" + std::string(100, 'B'));
  EXPECT_EQ(Queued(parsed.queue, true), std::vector<std::string>{dir + "/umbrella.pas"});
  // The /I value stays one entry: it is not split at the semicolon, and its second directory is
  // kept although it was not created.
  EXPECT_EQ(parsed.settings.IncludeDirArgs, Args{dir + ";" + dir + "x"});

  Parsed unknown;
  Parse({"/Q" + std::string(200, 'q')}, unknown);
  // The newline right after the last Q shows that nothing was cut from the end.
  EXPECT_NE(unknown.output.find("argument /Q" + std::string(200, 'Q') + "\n"), std::string::npos);
}

TEST_F(CommandLineTest, OutputDirectoryIsFoundWithoutRegardToCase) {
  Touch("Out.Dir/keep");
  Parsed parsed;
  Parse({"/O", "out.dir\\Help"}, parsed);
  // The existing directory takes its spelling from disk, while Help, which does not exist yet,
  // keeps the argument's. OutputFileName is the upper-case form of the same path.
  EXPECT_EQ(parsed.settings.OutputHostPath, "Out.Dir/Help");
  EXPECT_EQ(parsed.settings.OutputFileName, "OUT.DIR/HELP");
}

TEST_F(CommandLineTest, ValuedOptions) {
  Parsed parsed;
  Parse({"/DDebug", "-d", "Trace", "/Ic:\\inc;lib", "/I", "more", "/$A+,R-", "-$n+", "/L", "/s", "/O", "out/Help.tph"},
        parsed);
  EXPECT_EQ(parsed.exitCode, -1);
  const RunSettings& s = parsed.settings;
  EXPECT_EQ(s.CommandLineSymbols, (Args{"Debug", "Trace"}));
  EXPECT_EQ(s.IncludeDirArgs, (Args{"c:\\inc;lib", "more"}));
  // The leading / or - becomes "{", with no closing brace added and letter case kept: -$n+ is
  // stored as "{$n+".
  EXPECT_EQ(s.CommandLineSwitches, (Args{"{$A+,R-", "{$n+"}));
  EXPECT_TRUE(s.LinkBufferOnDisk);
  EXPECT_TRUE(s.SortSeeAlso);
  EXPECT_EQ(s.OutputFileName, "OUT/HELP.TPH");
  EXPECT_EQ(s.OutputHostPath, "out/Help.tph");
}

TEST_F(CommandLineTest, ConsumedValueIsNeverAnOptionOrFile) {
  Touch("unit1.pas");
  Parsed parsed;
  // /O takes /S although that is an option elsewhere, and /D takes unit1 although unit1.pas
  // exists.
  Parse({"/O", "/S", "/D", "unit1"}, parsed);
  EXPECT_EQ(parsed.exitCode, -1);
  EXPECT_EQ(parsed.settings.OutputFileName, "/S");
  EXPECT_EQ(parsed.settings.CommandLineSymbols, Args{"unit1"});
  EXPECT_TRUE(Queued(parsed.queue, true).empty());
}

TEST_F(CommandLineTest, UnitSearchList) {
  Touch("here.pas");
  Touch("lib/Strings.pas");
  Touch("Lib2/dos.pas");
  // The list starts as "." and each /U appends ";" and its value unchanged, while "-" empties it,
  // so "-" then lib gives ";lib". The empty entry in front adds no files. Subdirectories are not
  // searched: with "." alone, lib/Strings.pas stays out. Directories match in any letter case, as
  // LIB2 finds Lib2.
  const std::tuple<Args, std::string, std::vector<std::string>> cases[] = {
      {{"/FP"}, ".", {"here.pas"}},
      {{"/U", "-"}, "", {}},
      {{"/U", "-", "/U", "lib"}, ";lib", {"lib/Strings.pas"}},
      {{"/U", "lib"}, ".;lib", {"here.pas", "lib/Strings.pas"}},
      {{"/Ulib2/;;LIB", "/U", "-", "/U", "LIB2;.\\"}, ";LIB2;.\\", {"Lib2/dos.pas", "here.pas"}},
  };
  for (const auto& [args, list, undocumented] : cases) {
    Parsed parsed;
    Parse(args, parsed);
    EXPECT_EQ(parsed.settings.UnitSearchList, list) << args[0];
    EXPECT_EQ(Queued(parsed.queue, false), undocumented) << args[0];
  }
}

TEST_F(CommandLineTest, FilesInArgumentOrderBeforeTheSearchList) {
  Touch("foo.pas");
  Touch("foo");
  Touch("zed.PAS");
  Touch("SRC/b.pas");
  Touch("SRC/A.pas");
  Touch("SRC/c.inc");
  Touch("unit1.inc");
  Parsed parsed;
  Touch("empty/notes.txt");
  // FOO selects foo.pas although a file named foo exists, because the name with the extension is
  // preferred. A directory argument yields its .pas files sorted by name, so c.inc is left out,
  // and a directory without any counts as not found.
  Parse({"zed", "/FP", "src", "FOO", "unit1.inc", "missing", "*.pas", "empty", "empty/*.PAS"}, parsed);
  EXPECT_EQ(parsed.exitCode, -1);
  // Each argument that matches nothing is named; the run goes on.
  EXPECT_EQ(parsed.output, "File not found: missing\nFile not found: empty\nFile not found: empty/*.PAS\n");
  EXPECT_TRUE(parsed.settings.FileArguments);
  // Duplicates are kept: *.pas queues foo.pas and zed.PAS a second time, and the search list adds
  // both once more as undocumented.
  EXPECT_EQ(Queued(parsed.queue, true),
            (std::vector<std::string>{"zed.PAS", "SRC/A.pas", "SRC/b.pas", "foo.pas", "unit1.inc", "foo.pas", "zed.PAS"}));
  EXPECT_EQ(Queued(parsed.queue, false), (std::vector<std::string>{"foo.pas", "zed.PAS"}));
  EXPECT_EQ(parsed.queue.At(1).FileName, "SRC/A.PAS");
}

TEST_F(CommandLineTest, AbsolutePathsAreFilesWhenTheyNameSomething) {
  Touch("src/unit1.pas");
  Touch("src/unit2.pas");
  Parsed parsed;
  // /U - keeps the search list empty. The four paths give five entries: unit1, then both units
  // from the directory, then unit2 from the pattern and again by name.
  Parse({"/U", "-", root_ + "/src/unit1", root_ + "/SRC", root_ + "/src/*2.PAS", root_ + "/SRC/Unit2"}, parsed);
  EXPECT_EQ(parsed.exitCode, -1);
  EXPECT_EQ(Queued(parsed.queue, true),
            (std::vector<std::string>{root_ + "/src/unit1.pas", root_ + "/src/unit1.pas", root_ + "/src/unit2.pas",
                                      root_ + "/src/unit2.pas", root_ + "/src/unit2.pas"}));
  EXPECT_TRUE(IsHostPathArgument(root_ + "/SRC"));
  EXPECT_TRUE(IsHostPathArgument(root_ + "/SRC/UNIT1.PAS"));
  EXPECT_TRUE(IsHostPathArgument(root_ + "/missing/unit1"));  // in an existing top-level directory
  EXPECT_FALSE(IsHostPathArgument("/FB"));
  EXPECT_FALSE(IsHostPathArgument("/I/usr/include"));

  // One that names nothing in an existing top-level directory is a missing
  // file, not an option (here /T with a bad value); with a one-letter first
  // component, or none, it stays an option.
  Parsed missing;
  // The bad /T comes last because it ends the run, whereas the missing file is only reported and
  // reading goes on.
  Parse({root_ + "/nothing", "/O/tmp/x", "/Tnothing/8"}, missing);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output, "File not found: " + root_ + "/nothing\n Bad tab size: /Tnothing/8\n");
  EXPECT_EQ(missing.settings.OutputHostPath, "/tmp/x");
  // Naming a file is enough to set this, even when the file is not found.
  EXPECT_TRUE(missing.settings.FileArguments);

  // That top-level directory counts only as written: in other letter case
  // the argument stays an option (/Opt/x is /O with "pt/x" beside /opt).
  std::string top = root_.substr(1, root_.find('/', 1) - 1);
  std::string otherCase = top;
  // Swaps the case of ASCII letters and leaves other characters alone: a root of /tmp/x gives top
  // "tmp" and otherCase "TMP".
  for (char& c : otherCase) c = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  // Skips the check when the name has no letters to swap, or when a directory with the swapped
  // spelling really exists, since the argument would then be a path.
  if (otherCase != top && !HostDirectoryExistsAsWritten("/" + otherCase)) {
    EXPECT_FALSE(IsHostPathArgument("/" + otherCase + "/nothing"));
  }
}

}  // namespace
}  // namespace unitdocs
