#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "scanner/scanner.h"
#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

using testing_support::ScratchDir;
using testing_support::Significant;
using testing_support::TestScanner;
using testing_support::Token;

RunSettings WithIncludeDir(const std::string& dir) {
  RunSettings settings;
  settings.IncludeDirArgs = {dir};
  return settings;
}

std::vector<std::string> WordTexts(const std::vector<Token>& tokens) {
  std::vector<std::string> words;
  for (const Token& t : tokens)
    if (t.Class == ClassWord) words.push_back(t.Text);
  return words;
}

TEST(LineReader, ExpandsTabsToTheTabSize) {
  struct Case {
    std::int16_t TabSize;
    bool ExpandTabs;
    const char* Line;
    const char* Buffer;
  } cases[] = {
      {8, true, "\tX", "        X\r"},
      {4, true, "ab\tX\t", "ab  X   \r"},
      {3, true, "\t\tX", "      X\r"},
      {1, true, "\tX", " X\r"},
      {0, false, "\tX", "\tX\r"},   // /T 0
      {256, true, "\tX", "\tX\r"},  // a low byte of 0 expands nothing
      // Past the first eight bytes, beside other control bytes.
      {8, true, "abcdefghij\tX\x01y\x19z\t", "abcdefghij      X\x01y\x19z   \r"},
      {8, true, "abcdefghijklmnop\x1B\x1Fq", "abcdefghijklmnop\x1B\x1Fq\r"},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    settings.TabSize = c.TabSize;
    settings.ExpandTabs = c.ExpandTabs;
    TestScanner t(settings);
    t.scanner.OpenSourceText("T.PAS", std::string(c.Line) + "\r\n");
    t.scanner.NextToken();
    EXPECT_EQ(t.scanner.Line(), c.Buffer) << c.TabSize;
  }
}

TEST(LineReader, KeptTabsAreScannedAsBlanks) {
  RunSettings settings;
  settings.TabSize = 0;
  settings.ExpandTabs = false;
  TestScanner t(settings);
  EXPECT_EQ(t.ScanText("a\t b"), (std::vector<Token>{{ClassWord, 1, "a"}, {ClassSpace, 0, "\t "},
                                                     {ClassWord, 1, "b"}, {ClassSpace, 0, "\r\n"}}));
}

// The limit is checked on the expanded line: 15 tabs of 8 columns and 7 letters just fit, 120 + 7
// = 127.
TEST(LineReader, LinesOfMoreThan127CharactersAreReported) {
  struct Case {
    std::string Line;
    bool Accepted;
  } cases[] = {
      {std::string(127, 'x'), true},
      {std::string(128, 'x'), false},
      {std::string(15, '\t') + std::string(7, 'x'), true},   // 127 columns
      {std::string(15, '\t') + std::string(8, 'x'), false},  // 128 columns
      {std::string(300, 'x'), false},
  };
  for (const Case& c : cases) {
    TestScanner t;
    t.ScanText(c.Line + "\r\n");
    EXPECT_EQ(t.EndedAtEndOfFile(), c.Accepted) << c.Line.size();
    if (c.Accepted) continue;
    // ReadSourceLine keeps at most 255 characters of a line before it checks the length, so the
    // 300 character line is reported with 255.
    std::string expanded = c.Line.substr(0, 255);
    if (c.Line[0] == '\t') expanded = std::string(120, ' ') + c.Line.substr(15);
    // TokenColumn is set to the length of the line, which puts the caret under its last character.
    EXPECT_EQ(t.console.str(), "TEST.PAS(1) Source line length exceeds 127 characters\n" + expanded + "\n" +
                                   std::string(expanded.size() - 1, ' ') + "^\n");
    EXPECT_EQ(t.exitCode, 1);
  }
}

TEST(LineReader, LineEndsAndCtrlZ) {
  TestScanner t;
  t.scanner.OpenSourceText("T.PAS", "a\nb\r\nc\rd\r\n\ne\x1Ajunk\r\n");
  std::vector<std::pair<std::string, std::uint32_t>> words;
  try {
    for (;;) {
      t.scanner.NextToken();
      if (t.scanner.TokenClass == ClassWord) words.emplace_back(t.scanner.TokenText, t.scanner.LineNumber);
    }
  } catch (const RunEnd&) {
  }
  EXPECT_EQ(words, (std::vector<std::pair<std::string, std::uint32_t>>{
                       {"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 6}}));
  EXPECT_NE(t.console.str().find("T.PAS(7) Unexpected end of file"), std::string::npos);
}

// A line's end and its tabs are found however far into it they lie, and
// other control characters do not end it.
TEST(LineReader, EndsAndTabsAreFoundAtEveryPlaceOfALongLine) {
  for (const std::string ending : {"\r\n", "\n", "\r", "\x1A"}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (bool tab : {false, true}) {
        std::string line(length, 'x');
        std::string expanded = line;
        if (length > 3) {
          line[length * 2 / 3] = '\x1F';
          expanded[length * 2 / 3] = '\x1F';
          if (tab) {
            const std::size_t at = length / 3;
            line[at] = '\t';
            expanded.replace(at, 1, std::string(8 - at % 8, ' '));
          }
        }
        TestScanner t;
        t.scanner.OpenSourceText("T.PAS", line + ending + "y\r\n");
        const std::string where = std::to_string(length) + (tab ? " with a tab" : "") + " ending in " +
                                  std::to_string(static_cast<int>(ending.back()));
        std::string first;                  // the first line as read
        std::vector<std::uint32_t> lines;  // where each "y" is read
        try {
          for (;;) {
            t.scanner.NextToken();
            if (t.scanner.LineNumber == 1) first = t.scanner.Line();
            if (t.scanner.TokenText == "y") lines.push_back(t.scanner.LineNumber);
          }
        } catch (const RunEnd&) {
        }
        // A file that ends before its first line has none.
        EXPECT_EQ(first, length == 0 && ending == "\x1A" ? "" : expanded + "\r") << where;
        EXPECT_EQ(lines, ending == "\x1A" ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{2}) << where;
      }
    }
  }
}

TEST(LineReader, CrLfSplitAcrossTheReadBuffer) {
  // 16383 lines of "ab" fill 65532 bytes; the CR of the next line is the
  // last byte of a 64 KB read and its LF the first of the next.
  std::string text;
  for (int i = 0; i < 16383; ++i) text += "ab\r\n";
  text += "abc\r\nz\r\n";
  ASSERT_EQ(text[65535], '\r');
  TestScanner t;
  auto tokens = t.ScanText(text);
  std::size_t lineEnds = 0;
  for (const Token& tok : tokens) lineEnds += tok.Text == "\r\n";
  // The filler lines and two more. If the LF that starts the second block were not joined to the
  // CR before it, an empty line would make it 16386.
  EXPECT_EQ(lineEnds, 16385u);
  EXPECT_EQ(WordTexts(tokens).back(), "z");
}

TEST(LineReader, AnEndOfFileInTheNextBlockIsReportedWithTheLastLine) {
  // The last line ends with the first 64 KB read; the next block holds a
  // Ctrl-Z and then enough bytes to overwrite the whole read buffer, whose
  // end the last line was read from.
  std::string text;
  for (int i = 0; i < 16382; ++i) text += "ab\r\n";
  text += "lastline\r\n";
  ASSERT_EQ(text.size(), 65538u);
  text.erase(0, 2);  // "ab\r\n" once as "\r\n"
  ASSERT_EQ(text.size(), 65536u);
  text += '\x1A' + std::string(70000, 'x');
  TestScanner t;
  t.ScanText(text);
  EXPECT_TRUE(t.EndedAtEndOfFile());
  EXPECT_NE(t.console.str().find("Unexpected end of file\nlastline\n"), std::string::npos) << t.console.str().substr(0, 200);
}

// The descriptor open on path, found among the process's own.
int DescriptorOf(const std::string& path) {
  const std::filesystem::path wanted = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == wanted)
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST(LineReader, AReadThatFailsWithinALineReportsTheLineAsFarAsItWasRead) {
  // The first 64 KB block ends in the CR of "  AB = 2;", so the next block
  // is read to see whether an LF follows it, and that read fails. The report
  // shows that line, not the line before it (read in place, or into the copy
  // the line reader keeps, whose bytes the new line overwrites).
  for (const char* lineEnd : {"\r\n", "\n"}) {
    const std::string before = std::string("  LongerNameHere = 1;") + lineEnd;
    std::string text = std::string("unit T;") + lineEnd;
    while (text.size() + before.size() + 10 < 65536 - 4) text += std::string("ab") + lineEnd;
    text.resize(65536 - before.size() - 10, ' ');
    text += before + "  AB = 2;\r\nimplementation\r\n";
    ASSERT_EQ(text[65535], '\r');
    ScratchDir dir;
    const std::string path = dir.Write("T.PAS", text);
    TestScanner t;
    t.scanner.OpenSourceFile(path);
    try {
      do {
        t.scanner.NextToken();
      } while (t.scanner.TokenText != "LongerNameHere");
      // Reads on the file's descriptor fail from here on.
      const int fd = DescriptorOf(path);
      ASSERT_GE(fd, 0);
      const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ASSERT_EQ(::dup2(writeOnly, fd), fd);
      ::close(writeOnly);
      for (;;) t.scanner.NextToken();
    } catch (const RunEnd& end) {
      t.exitCode = end.ExitCode();
    }
    EXPECT_EQ(t.exitCode, 1);
    const std::string report = t.console.str();
    EXPECT_NE(report.find(") Disk read error\n  AB = 2;\n"), std::string::npos) << lineEnd[0] + 0 << report;
  }
}

TEST(Includes, ReadingResumesAfterTheDirectiveWhereverItsLineLies) {
  // The including file's line is taken again from its read buffer, or read
  // again from the file when the line began in an earlier 64 KB block.
  ScratchDir dir;
  dir.Write("in.inc", "inner\r\n");
  struct Case {
    std::size_t Filler;  // bytes of "ab\r\n" lines before the directive line
    const char* Tail;    // after the directive, to the end of the file
  } cases[] = {
      {0, " after\r\nlast\r\n"},
      {65532, " after\r\nlast\r\n"},  // the line starts a block
      {65528, " after\r\nlast\r\n"},  // the line runs into the next block
      {131068, " after\r\nlast\r\n"},
      {65528, " after"},                 // no line end after the directive
      {4, ""},
  };
  // The directive is 11 bytes long: in a line that starts at 65528, 8 of them end the first block
  // and 3 begin the next. By then bufferOffset_ is 65536, past the start of the line, so
  // CloseSourceFile has to seek back to 65528. With 0 or 4 bytes of filler the line is still in
  // the buffer.
  for (const Case& c : cases) {
    std::string text;
    while (text.size() < c.Filler) text += "ab\r\n";
    text += "{$I IN.INC}";
    text += c.Tail;
    std::string unit = dir.Write("U.PAS", text);
    TestScanner t(WithIncludeDir(dir.Path()));
    t.scanner.OpenSourceFile(unit);
    std::vector<std::pair<std::string, std::uint32_t>> words;
    try {
      for (;;) {
        t.scanner.NextToken();
        if (t.scanner.TokenClass == ClassWord && t.scanner.TokenText != "ab")
          words.emplace_back(t.scanner.TokenText, t.scanner.LineNumber);
      }
    } catch (const RunEnd& end) {
      t.exitCode = end.ExitCode();
    }
    EXPECT_TRUE(t.EndedAtEndOfFile()) << c.Filler << t.console.str();
    const std::uint32_t line = static_cast<std::uint32_t>(c.Filler / 4 + 1);
    std::vector<std::pair<std::string, std::uint32_t>> expected = {{"inner", 1}};
    if (std::string_view(c.Tail).find("after") != std::string_view::npos) expected.emplace_back("after", line);
    if (std::string_view(c.Tail).find("last") != std::string_view::npos) expected.emplace_back("last", line + 1);
    EXPECT_EQ(words, expected) << c.Filler << " " << c.Tail;
  }
}

TEST(Includes, AnIncludeRenamedAfterItsFolderWasListedIsOpenedUnderItsNewName) {
  // Found in the current directory, the name is opened as listed and then
  // resolved again; found through the /I list, it is looked for again.
  for (bool inCurrentDirectory : {true, false}) {
    ScratchDir dir;
    dir.Write("in.inc", "inner\r\n");
    const std::filesystem::path saved = std::filesystem::current_path();
    if (inCurrentDirectory) std::filesystem::current_path(dir.Path());
    HostPathResolver paths;
    paths.RecheckListings();  // listings are taken as read until the next round
    TestScanner t(inCurrentDirectory ? RunSettings{} : WithIncludeDir(dir.Path()));
    t.scanner.ShareFolderListings(paths);
    const std::string folder = inCurrentDirectory ? std::string() : dir.Path() + "/";
    // This lookup puts in.inc into the shared listings; the rename below then leaves them with a
    // name the folder no longer has.
    ASSERT_TRUE(t.scanner.FileExists(folder + "IN.INC"));
    std::filesystem::rename(dir.Path("in.inc"), dir.Path("In.Inc"));
    t.scanner.OpenSourceText("T.PAS", "{$I IN.INC} after\r\n");
    std::string includeName;
    try {
      while (t.scanner.TokenText != "after") {
        t.scanner.NextToken();
        if (t.scanner.TokenText == "inner") includeName = t.scanner.SourceName;
      }
    } catch (const RunEnd&) {
      ADD_FAILURE() << t.console.str();
    }
    std::filesystem::current_path(saved);
    EXPECT_EQ(includeName, folder + "In.Inc") << inCurrentDirectory;
  }
}

TEST(SourceFiles, AFileOpenedAndClosedOnTopOfAnUnreadOneLeavesItWhole) {
  // Each open reads the file's first block; the one below keeps its own.
  ScratchDir dir;
  std::string a = dir.Write("A.PAS", "alpha beta\r\n");
  std::string b = dir.Write("B.PAS", "gamma\r\n");
  TestScanner t;
  t.scanner.OpenSourceFile(a);
  t.scanner.OpenSourceFile(b);
  // Opening A read its 12 bytes into buffer_ unscanned; opening B saved that buffer and the count
  // in A's frame. Closing B must bring both back: without the count FillBuffer would read on from
  // the end of A, get nothing, and both words would be lost.
  t.scanner.CloseSourceFile();
  std::vector<std::string> words;
  try {
    for (;;) {
      t.scanner.NextToken();
      if (t.scanner.TokenClass == ClassWord) words.push_back(t.scanner.TokenText);
    }
  } catch (const RunEnd& end) {
    t.exitCode = end.ExitCode();
  }
  EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(t.EndedAtEndOfFile());
}

TEST(Includes, EmptyIncludeFileResumesAfterTheDirective) {
  ScratchDir dir;
  dir.Write("empty.inc", "");
  TestScanner t(WithIncludeDir(dir.Path()));
  auto tokens = Significant(t.ScanText("{$I EMPTY.INC}x"));
  EXPECT_EQ(tokens, (std::vector<Token>{{ClassDirective, 0, "{$I EMPTY.INC}"}, {ClassWord, 1, "x"}}));
  EXPECT_EQ(t.scanner.FilesOpened, 2u);
}

TEST(Includes, IncludeOfNLinesAddsNPlusOneLines) {
  ScratchDir dir;
  std::string inc = dir.Write("three.inc", "a\r\nb\r\nc\r\n");
  TestScanner t(WithIncludeDir(dir.Path()));
  t.scanner.OpenSourceText("T.PAS", "{$I THREE.INC} d\r\n");
  std::string includeName;
  while (t.scanner.TokenText != "d") {
    t.scanner.NextToken();
    if (t.scanner.TokenText == "b") includeName = t.scanner.SourceName;
  }
  EXPECT_EQ(includeName, inc);  // the host path that was opened
  EXPECT_EQ(t.scanner.SourceName, "T.PAS");
  EXPECT_EQ(t.scanner.LineNumber, 1u);
  // AdvanceLine raises LineNumber before it finds the end of the file, so the three lines of the
  // include count as 4. Closing T.PAS adds its one line.
  EXPECT_EQ(t.scanner.LinesRead, 4u);
  t.scanner.CloseSourceFile();
  EXPECT_EQ(t.scanner.LinesRead, 5u);
  EXPECT_EQ(t.scanner.FileDepth, 0);
}

// The saved LinePos counts in the expanded line. Two tabs give 16 blanks and the directive fills
// columns 17 to 26, so Next starts at 27, provided the line is expanded the same way when it is
// read again.
TEST(Includes, ScanningResumesExactlyAfterADirectiveThatFollowsTabs) {
  ScratchDir dir;
  dir.Write("a.inc", "\tinner\r\n");
  TestScanner t(WithIncludeDir(dir.Path()));
  auto tokens = t.ScanText("\t\t{$I A.INC}Next\tword\r\n");
  EXPECT_EQ(WordTexts(tokens), (std::vector<std::string>{"inner", "Next", "word"}));
  EXPECT_TRUE(t.EndedAtEndOfFile());
}

TEST(Includes, IncludeInsideAnOpenCommentLineGoesOnAfterIt) {
  ScratchDir dir;
  dir.Write("b.inc", "b\r\n");
  TestScanner t(WithIncludeDir(dir.Path()));
  EXPECT_EQ(WordTexts(t.ScanText("a (*$I B.INC*) c\r\nd")), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The file opens before the comment has ended. OpenFrame clears InComment, or b would be skipped
// as comment text; closing restores it, so the outer text is skipped up to the brace and d is a
// word.
TEST(Includes, DirectiveCommentOverTwoLinesOpensItsFileOutsideTheComment) {
  ScratchDir dir;
  dir.Write("b.inc", "b {c}\r\n");
  TestScanner t(WithIncludeDir(dir.Path()));
  EXPECT_EQ(WordTexts(t.ScanText("a {$I B.INC\r\nrest} d")), (std::vector<std::string>{"a", "b", "d"}));
}

TEST(Includes, DefaultExtensionSearchOrderAndLetterCase) {
  ScratchDir dir;
  dir.Write("foo.pas", "fromPas\r\n");
  dir.Write("FOO.inc", "fromInc\r\n");
  dir.Write("one/x.inc", "one\r\n");
  dir.Write("two/X.INC", "two\r\n");
  dir.Write("two/only.inc", "onlyTwo\r\n");
  dir.Write("x.inc", "here\r\n");
  RunSettings settings;
  // The first argument holds two directories, the second one, and they are searched in that order.
  // x.inc lies in all three, so the first must win.
  settings.IncludeDirArgs = {dir.Path() + ";" + dir.Path("one"), dir.Path("two")};
  TestScanner t(settings);
  EXPECT_EQ(WordTexts(t.ScanText("{$I foo} {$I Foo.Inc} {$I x.inc} {$I ONLY.INC}")),
            (std::vector<std::string>{"fromPas", "fromInc", "here", "onlyTwo"}));

  // The name as given comes first, relative to the current directory.
  struct Cwd {
    std::filesystem::path saved = std::filesystem::current_path();
    ~Cwd() { std::filesystem::current_path(saved); }
  } cwd;
  std::filesystem::current_path(dir.Path("two"));
  TestScanner u(settings);
  EXPECT_EQ(WordTexts(u.ScanText("{$I x.inc}")), (std::vector<std::string>{"two"}));
}

TEST(Includes, ListsOfManyLongDirectoriesAreSearchedWhole) {
  // Each directory about 300 characters, the list several times the 128 bytes
  // a fixed store would hold; the include lies in the last directory.
  ScratchDir dir;
  std::vector<std::string> dirs;
  for (char c : {'a', 'b', 'c', 'd'}) dirs.push_back(dir.Path(std::string(140, c) + "/" + std::string(140, c)));
  dir.Write(std::string(140, 'd') + "/" + std::string(140, 'd') + "/deep.inc", "deep\r\n");
  RunSettings settings;
  // Five names, one of them a repeat, and an empty entry: dropping the repeat and the empty one
  // leaves 4.
  settings.IncludeDirArgs = {dirs[0] + ";" + dirs[1] + ";;" + dirs[0], dirs[2] + ";" + dirs[3]};
  TestScanner t(settings);
  EXPECT_EQ(t.scanner.IncludeDirs.size(), 4u);
  EXPECT_EQ(WordTexts(t.ScanText("{$I deep.inc}")), (std::vector<std::string>{"deep"})) << t.console.str();
}

// OpenFrame opens the file before it changes SourceName and LineNumber, so the report still gives
// the place of the directive.
TEST(Includes, MissingIncludeIsFileNotFound) {
  TestScanner t;
  t.ScanText("  {$I NOPE.INC}");
  // The caret stands under the character before the directive.
  EXPECT_EQ(t.console.str(), "TEST.PAS(1) File not found: NOPE.INC\n  {$I NOPE.INC}\n ^\n");
  EXPECT_EQ(t.exitCode, 1);
}

TEST(SourceFiles, AUnitThatCannotBeOpenedIsNamedWithoutTheLastFilesPlace) {
  ScratchDir dir;
  std::string first = dir.Write("FIRST.PAS", "unit First;\r\n\r\n\r\n");
  std::string folder = dir.Path("FOLDER.PAS");
  // The host lets a directory be opened for reading; the read of the first block fails with
  // EISDIR, which TryOpen reports as access denied.
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  TestScanner t;
  t.scanner.OpenSourceFile(first);
  while (t.scanner.LineNumber < 3) t.scanner.NextToken();
  // Closing the last file leaves LineNumber at 3. The next open is at depth 1, where ReopenFile
  // tells OpenFailed that no file asked for it, and the message carries no place.
  t.scanner.CloseSourceFile();
  t.console.str("");
  try {
    t.scanner.OpenSourceFile(folder);  // a directory cannot be read as a file
    ADD_FAILURE();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
  }
  EXPECT_EQ(t.console.str(), "File access denied: " + folder + "\n");
}

// The text takes the first frame and SELF.INC the next 255. OpenFrame raises FilesOpened before it
// checks the depth, so the refused file is counted too.
TEST(Includes, The257thNestedFileIsReported) {
  ScratchDir dir;
  std::string self = dir.Write("SELF.INC", "{$I SELF.INC}\r\n");
  TestScanner t(WithIncludeDir(dir.Path()));
  t.ScanText("{$I SELF.INC}\r\n");
  EXPECT_EQ(t.console.str(), self + "(1) Number of nested files exceeds stack size\n{$I SELF.INC}\n^\n");
  EXPECT_EQ(t.scanner.FilesOpened, 257u);
}

// Scans a unit through five nested include files with at most maxOpen files
// open at once (0: no limit of the scanner's own).
std::vector<std::string> ScanNested(const std::string& unitPath, const std::string& incDir, int maxOpen,
                                    int& mostOpen) {
  TestScanner t(WithIncludeDir(incDir));
  t.scanner.SetMaxOpenFiles(maxOpen);
  t.scanner.OpenSourceFile(unitPath);
  std::vector<std::string> words;
  mostOpen = 0;
  try {
    for (;;) {
      t.scanner.NextToken();
      // Sampled after each token; every nested file holds a word of its own, so the deepest one is
      // caught while open.
      mostOpen = std::max(mostOpen, t.scanner.OpenFileCount());
      if (t.scanner.TokenClass == ClassWord) words.push_back(t.scanner.TokenText);
    }
  } catch (const RunEnd& end) {
    t.exitCode = end.ExitCode();
    // An error becomes one more word, so the comparison in the caller fails and shows the message.
    if (!t.EndedAtEndOfFile()) words.push_back("error: " + t.console.str());
  }
  return words;
}

// Words stand before the directive, after it and on the line below, so resuming at a wrong
// position shows up as a lost or repeated word.
void WriteNestedFiles(const ScratchDir& dir, const std::string& sub) {
  for (int i = 1; i <= 4; ++i) {
    std::string n = std::to_string(i), next = std::to_string(i + 1);
    dir.Write(sub + "L" + n + ".INC", "a" + n + "\r\n  {$I L" + next + ".INC} b" + n + "\r\nc" + n + "\r\n");
  }
  dir.Write(sub + "L5.INC", "deep\r\n");
  dir.Write(sub + "U.PAS", "u {$I L1.INC} v\r\nw\r\n");
}

const std::vector<std::string> kNestedWords = {"u",  "a1", "a2", "a3", "a4", "deep", "b4", "c4", "b3",
                                               "c3", "b2", "c2", "b1", "c1", "v",    "w"};

TEST(Includes, OuterFilesAreClosedAndReopenedWhenHandlesRunShort) {
  ScratchDir dir;
  WriteNestedFiles(dir, "");
  // At the limit TryOpen reports error 4 without asking the host, and ReopenFile closes all open
  // outer files at once and tries again. With limit 1 each include closes its includer, which is
  // later reopened by name at the directive's line. With no limit U.PAS and L1 to L5 are open
  // together.
  for (int limit : {0, 3, 2, 1}) {
    int mostOpen = 0;
    EXPECT_EQ(ScanNested(dir.Path("U.PAS"), dir.Path(), limit, mostOpen), kNestedWords) << limit;
    if (limit > 0) {
      EXPECT_LE(mostOpen, limit);
    } else {
      EXPECT_EQ(mostOpen, 6);
    }
  }
}

TEST(Includes, HostOutOfFileHandles) {
  // Under a real shortage the host cannot list directories either, so the
  // names are written exactly as they are found, relative to here.
  ScratchDir scratch;
  std::string sub = "SCANLIMIT" + std::to_string(getpid());
  std::filesystem::create_directory(sub);
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove_all(path); }
  } remove{sub};
  for (int i = 1; i <= 4; ++i) {
    std::string n = std::to_string(i), next = std::to_string(i + 1);
    std::ofstream(sub + "/L" + n + ".INC", std::ios::binary)
        << "a" << n << "\r\n  {$I " << sub << "/L" << next << ".INC} b" << n << "\r\nc" << n << "\r\n";
  }
  std::ofstream(sub + "/L5.INC", std::ios::binary) << "deep\r\n";
  std::ofstream(sub + "/U.PAS", std::ios::binary) << "u {$I " << sub << "/L1.INC} v\r\nw\r\n";

  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor, so all numbers below it are in use. RLIMIT_NOFILE is
  // one more than the highest number allowed: lowestFree + 2 leaves room for two files, lowestFree
  // for none.
  int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  auto withLimit = [&](rlim_t limit, auto&& body) {
    rlimit lowered = saved;
    // Lowering just the soft limit lets it be raised again without special rights. body must not
    // throw, or the limit stays low.
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    body();
    setrlimit(RLIMIT_NOFILE, &saved);
  };
  int mostOpen = 0;
  std::vector<std::string> words;
  // maxOpen is 0, so it is the host's refusal that makes ReopenFile close outer files.
  withLimit(lowestFree + 2, [&] { words = ScanNested(sub + "/U.PAS", "", 0, mostOpen); });
  EXPECT_EQ(words, kNestedWords);
  EXPECT_LE(mostOpen, 2);

  std::string output;
  withLimit(lowestFree, [&] {
    TestScanner t;
    try {
      // There is no outer file to close, so ReopenFile gives up with error 4.
      t.scanner.OpenSourceFile(sub + "/U.PAS");
    } catch (const RunEnd&) {
    }
    output = t.console.str();
  });
  EXPECT_NE(output.find("Too many open files"), std::string::npos) << output;
}

}  // namespace
}  // namespace unitdocs
