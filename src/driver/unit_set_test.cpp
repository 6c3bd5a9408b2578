// A set of library units of real size, with USES between them, run through
// the real binary in every format; and in the help files that the runs and
// the end-to-end fixtures hold, every link leads to a topic that is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/test_files.h"

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(UNITDOCS_FIXTURES);

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Every run of allowed characters that stands right after open and right
/// before close.
template <class Allowed>
std::set<std::string> Fields(const std::string& text, std::string_view open, Allowed allowed,
                             std::string_view close) {
  std::set<std::string> found;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    std::size_t from = at + open.size(), end = from;
    while (end < text.size() && allowed(text[end])) ++end;
    if (end > from && text.compare(end, close.size(), close) == 0) found.insert(text.substr(from, end - from));
  }
  return found;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNotLineEnd(char c) { return c != '\r' && c != '\n'; }
bool IsNotQuote(char c) { return c != '"'; }

/// The targets of the links ~text~target~ of a .HDF file.
std::set<std::string> HdfLinkTargets(const std::string& file) {
  std::set<std::string> found;
  std::size_t open = file.find('~');
  while (open != std::string::npos) {
    std::size_t middle = file.find('~', open + 1);
    if (middle == std::string::npos) break;
    std::size_t end = middle + 1;
    while (end < file.size() && IsNameChar(file[end])) ++end;
    const bool oneLine = file.find_first_of("\r\n", open) > middle;
    if (oneLine && end > middle + 1 && end < file.size() && file[end] == '~') {
      found.insert(file.substr(middle + 1, end - middle - 1));
      open = file.find('~', end + 1);
    } else {
      open = middle;
    }
  }
  return found;
}

struct LinkCheck {
  std::set<std::string> topics;  // the topics the file holds
  std::set<std::string> links;   // the topics its links lead to
};

/// The written topics and the link targets of a .TXT, .HDF or .HTML file.
LinkCheck ReadLinks(const std::string& file, const std::string& extension) {
  if (extension == ".HTML") {
    LinkCheck check{Fields(file, "<section id=\"", IsNotQuote, "\">"),
                    Fields(file, "<a href=\"#", IsNotQuote, "\">")};
    // The writer keeps the text of a link to a topic it did not write, as
    // an <a> without a target.
    if (file.find("<a>") != std::string::npos) check.links.insert("(no target)");
    return check;
  }
  if (extension == ".TXT") return {Fields(file, "!TOPIC ", IsDigit, " "), Fields(file, "\x04", IsDigit, "\x05")};
  // A topic entry starts a line.
  return {Fields("\n" + file, "\n.ENTRY ", IsNotLineEnd, "\r"), HdfLinkTargets(file)};
}

/// Every link target of the file that is not a written topic.
std::vector<std::string> DanglingLinks(const std::string& file, const std::string& extension) {
  LinkCheck check = ReadLinks(file, extension);
  std::vector<std::string> dangling;
  for (const std::string& link : check.links)
    if (!check.topics.count(link)) dangling.push_back(link);
  return dangling;
}

TEST(LinkTargets, TheCheckFindsALinkToATopicNeverWritten) {
  EXPECT_EQ(DanglingLinks("!TOPIC 2 A\r\n\x04" "3\x05X\x05 \x04" "2\x05Y\x05\r\n", ".TXT"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(DanglingLinks(".ENTRY overview\r\n~U~topic_3~ ~C~overview~\r\n", ".HDF"),
            std::vector<std::string>{"topic_3"});
  EXPECT_EQ(DanglingLinks("<section id=\"A\">\r\n<a href=\"#A\">a</a><a href=\"#B\">b</a><a>c</a>", ".HTML"),
            (std::vector<std::string>{"(no target)", "B"}));
}

using UnitSet = TempDirTest;

TEST_F(UnitSet, DocumentsInEveryFormatWithEveryLinkLeadingToATopic) {
  const struct {
    const char* option;
    const char* file;
  } formats[] = {{"/FP", "APP.TXT"}, {"/FH", "APP.HDF"}, {"/FT", "APP.TEX"}, {"/FB", "APP.TPH"},
                 {"/FW", "APP.HTML"}};
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures / "unitset"))
    fs::copy(entry.path(), fs::path(root_) / entry.path().filename());
  for (const auto& format : formats) {
    ProgramRun run = RunProgram(UNITDOCS_BINARY, {format.option, "app.pas"});
    ASSERT_EQ(run.exitCode, 0) << format.option << "\n" << run.output;
    EXPECT_NE(run.output.find("Source files:            4\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
    const std::string file = ReadBytes(fs::path(root_) / format.file);
    ASSERT_FALSE(file.empty()) << format.file;
    const std::string extension = fs::path(format.file).extension().string();
    if (extension != ".TXT" && extension != ".HDF" && extension != ".HTML") continue;
    LinkCheck check = ReadLinks(file, extension);
    EXPECT_GT(check.links.size(), 150u) << format.file;  // the whole set, every unit read in full
    EXPECT_EQ(DanglingLinks(file, extension), std::vector<std::string>{}) << format.file;
  }
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

/// The index words of an .HDF file: each entry's title names its first word
/// (after the qualifier and its "."), each ".KEYWORDS " line one more.
std::multiset<std::string> HdfIndexWords(const std::string& file) {
  std::multiset<std::string> words;
  std::size_t at = 0;
  while ((at = file.find("\n.", at)) != std::string::npos) {
    at += 1;
    std::size_t end = file.find('\r', at);
    std::string line = file.substr(at, end - at);
    if (line.rfind(".TITLE ", 0) == 0) {
      std::string title = line.substr(7);
      if (title.rfind("Unit ", 0) == 0) title = title.substr(5);
      words.insert(title.substr(title.find('.') + 1));
    } else if (line.rfind(".KEYWORDS ", 0) == 0) {
      words.insert(line.substr(10));
    }
  }
  return words;
}

/// The index words of an .HTML page: the text of each entry's link.
std::multiset<std::string> HtmlIndexWords(const std::string& file) {
  std::multiset<std::string> words;
  const std::size_t stop = file.find("<main>");
  for (std::size_t at = file.find("<li><a href=\""); at < stop; at = file.find("<li><a href=\"", at + 1)) {
    std::size_t start = file.find("\">", at) + 2;
    words.insert(file.substr(start, file.find("</a>", start) - start));
  }
  return words;
}

TEST_F(UnitSet, HtmlHoldsTheTopicsLinksAndIndexOfTheHdf) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures / "unitset"))
    fs::copy(entry.path(), fs::path(root_) / entry.path().filename());
  ASSERT_EQ(RunProgram(UNITDOCS_BINARY, {"/FH", "app.pas"}).exitCode, 0);
  ASSERT_EQ(RunProgram(UNITDOCS_BINARY, {"/FW", "app.pas"}).exitCode, 0);
  const std::string hdf = ReadBytes(fs::path(root_) / "APP.HDF");
  const std::string html = ReadBytes(fs::path(root_) / "APP.HTML");
  const std::string topics = html.substr(html.find("<main>"));
  EXPECT_EQ(Count(topics, "<section id="), Count(hdf, "\n.ENTRY "));
  EXPECT_EQ(Count(topics, "<a href=\"#"), Count(hdf, "~topic_") + Count(hdf, "~overview~"));
  const std::multiset<std::string> words = HdfIndexWords(hdf);
  EXPECT_GT(words.size(), 200u);
  EXPECT_TRUE(HtmlIndexWords(html) == words);
}

TEST(LinkTargets, EveryFixtureHelpFileLinksOnlyToWrittenTopics) {
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kFixtures / "e2e")) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".TXT" && extension != ".HDF" && extension != ".HTML")) continue;
    if (entry.path().parent_path().filename() != "expected") continue;
    ++files;
    EXPECT_EQ(DanglingLinks(ReadBytes(entry.path()), extension), std::vector<std::string>{}) << entry.path();
  }
  EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace unitdocs
