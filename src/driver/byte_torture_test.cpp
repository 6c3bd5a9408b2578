// The byte-torture unit through the real binary in the .TXT, .HDF and .TPH
// formats: each file is read back as its reader would, and no source byte
// may show up as markup. Every byte of every place must still be there, as
// itself or as the stand-in.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "driver/test_files.h"
#include "support/byte_torture.h"

namespace unitdocs {
namespace {

constexpr char kStandIn = '?';

bool IsControl(unsigned char c) { return (c < 32 && c != '\t') || c == 127; }

/// A place's text as a format writes it: control bytes, and the bytes of
/// extra, as the stand-in.
std::string Shown(std::string_view text, std::string_view extra = {}) {
  std::string out(text);
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos) c = kStandIn;
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The lines of text split at CR LF; a CR or LF on its own is a failure.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
    } else {
      EXPECT_FALSE(c == '\r' || c == '\n') << "a line end on its own after: " << lines.back();
      lines.back() += c;
    }
  }
  return lines;
}

/// What a .TXT reader sees: directives, and text with its control codes.
void CheckTxt(const std::string& file) {
  const std::regex directive(R"(!(WIDTH 78|TOPIC \d+ [^\x00-\x08\x0A-\x1F\x7F]*|INDEX 1|NOINDEX|LINE|NOWRAP|WRAP))");
  const std::regex link(R"(^\x04[0-9]+\x05[^\x00-\x08\x0A-\x1F\x7F]*\x05)");
  int emphasis = 0;
  int marked = 0;
  for (const std::string& line : CrLfLines(file)) {
    if (line.starts_with(';')) {
      EXPECT_EQ(line, ";" + std::string(42, '-'));
      continue;
    }
    if (line.starts_with('!')) {
      EXPECT_TRUE(std::regex_match(line, directive)) << line;
      continue;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      std::smatch m;
      std::string rest = line.substr(i);
      if (c == 4) {
        ASSERT_TRUE(std::regex_search(rest, m, link)) << line;
        i += m.length(0) - 1;
      } else if (c == 2) {
        ++emphasis;
      } else if (c == 3) {
        ++marked;
      } else {
        EXPECT_FALSE(IsControl(c)) << "byte " << int(c) << " in: " << line;
      }
    }
  }
  EXPECT_EQ(emphasis % 2, 0);
  EXPECT_EQ(marked % 2, 0);
}

/// What HELPC reads: dot directives, comment lines, and text in which "~"
/// only frames links to entry names.
void CheckHdf(const std::string& file) {
  const std::regex directive(
      R"(\.(attrdefaults .*|titledefaults .*|ENTRY (overview|topic_\d+)|TITLE .*|KEYWORDS .*|LIST alltopics|PAR( BOLD ON)?( FONT 8)?|ENDPAR|END-ENTRY))");
  const std::regex entryName(R"(overview|topic_\d+)");
  for (const std::string& line : CrLfLines(file)) {
    for (char c : line) EXPECT_FALSE(IsControl(static_cast<unsigned char>(c))) << "byte " << int(c) << " in: " << line;
    if (line.starts_with(';')) {
      EXPECT_EQ(line, ";" + std::string(42, '-'));
    } else if (line.starts_with('.')) {
      EXPECT_TRUE(std::regex_match(line, directive)) << line;
      if (line.starts_with(".TITLE") || line.starts_with(".KEYWORDS")) {
        EXPECT_EQ(line.find('~'), std::string::npos) << line;
      }
    } else {
      // ~text~name~ ...: the pieces between tildes come in threes.
      std::vector<std::string> pieces(1);
      for (char c : line) {
        if (c == '~') {
          pieces.emplace_back();
        } else {
          pieces.back().push_back(c);
        }
      }
      ASSERT_EQ((pieces.size() - 1) % 3, 0u) << line;
      for (std::size_t k = 2; k < pieces.size(); k += 3) EXPECT_TRUE(std::regex_match(pieces[k], entryName)) << line;
    }
  }
}

std::uint32_t Word(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

/// The text of a nibble-coded text record, up to its end byte 0x01.
std::string DecodeNibbles(std::string_view coded, const std::string& table) {
  std::size_t nibble = 0;
  bool ok = true;
  auto next = [&]() -> unsigned {
    if (nibble / 2 >= coded.size()) {
      ok = false;
      return 1;
    }
    unsigned byte = static_cast<std::uint8_t>(coded[nibble / 2]);
    return (nibble++ % 2 == 0) ? byte & 15 : byte >> 4;
  };
  auto character = [&](unsigned code) -> char {
    if (code < 14) return table[1 + code];
    unsigned low = next();
    return static_cast<char>(low | next() << 4);
  };
  std::string text;
  while (ok) {
    unsigned code = next();
    std::size_t count = 1;
    if (code == 14) {
      count = next() + 2;
      code = next();
    }
    char c = character(code);
    if (c == 1) break;
    text.append(count, c);
  }
  EXPECT_TRUE(ok) << "a text record without its end byte";
  return text;
}

/// The IDE's view of a .TPH file: records framed by type and length, topic
/// texts in which 0x02 frames exactly as many links as the keyword record
/// that follows lists, and index names without control bytes. Returns the
/// topic texts, lines joined with line ends for searching.
std::string CheckTph(const std::string& file) {
  std::string texts;
  EXPECT_EQ(file.substr(0, 23), "TURBO PASCAL HELP FILE.");
  std::string table;
  std::size_t at = 40;
  std::int64_t links = -1;  // links of the text record just read
  while (at + 3 <= file.size()) {
    unsigned type = static_cast<std::uint8_t>(file[at]);
    std::uint32_t length = Word(file, at + 1);
    EXPECT_LE(at + 3 + length, file.size());
    std::string data = file.substr(at + 3, length);
    at += 3 + length;
    if (type == 5) table = data;
    if (type == 4) {
      for (std::size_t i = 2; i < data.size();) {
        unsigned added = static_cast<std::uint8_t>(data[i]) & 31;
        for (char c : data.substr(i + 1, added)) EXPECT_FALSE(IsControl(static_cast<unsigned char>(c)));
        i += 1 + added + 2;
      }
    }
    if (type == 2) {
      EXPECT_EQ(table[0], 2);
      std::string text = DecodeNibbles(data, table);
      EXPECT_TRUE(text.empty() || text.back() == '\0');
      links = 0;
      for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 2) ++links;
        EXPECT_TRUE(u == 0 || u == 2 || u == 5 || !IsControl(u)) << "byte " << int(u);
      }
      EXPECT_EQ(links % 2, 0);
      for (char& c : text)
        if (c == '\0') c = '\n';
      texts += text;
    }
    if (type == 3) {
      EXPECT_GE(links, 0) << "a keyword record without its text record";
      EXPECT_EQ(Word(data, 4), links / 2);
      links = -1;
    }
  }
  EXPECT_EQ(at, file.size());
  return texts;
}

struct Format {
  const char* option;
  const char* extension;
  const char* extra;  // bytes besides the control bytes that get the stand-in
};

using ByteTorture = TempDirTest;

TEST_F(ByteTorture, NoSourceByteBecomesMarkup) {
  const ByteTortureSet set = MakeByteTortureSet();
  const std::string unit = WriteByteTortureSet(set, root_);
  ASSERT_FALSE(unit.empty());
  for (const Format& format : {Format{"/FP", "TXT", ""}, Format{"/FH", "HDF", "~"}, Format{"/FB", "TPH", ""}}) {
    // With /T0 tabs reach the file; by default they become blanks.
    for (bool keepTabs : {true, false}) {
      SCOPED_TRACE(std::string(format.option) + (keepTabs ? " /T0" : ""));
      std::vector<std::string> args{format.option, "/OOUT"};
      if (keepTabs) args.push_back("/T0");
      args.push_back(unit);
      ProgramRun run = RunProgram(UNITDOCS_BINARY, args);
      ASSERT_EQ(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
      const std::string file = ReadFile("OUT." + std::string(format.extension));
      std::string text = file;
      if (format.option == std::string("/FP")) CheckTxt(file);
      if (format.option == std::string("/FH")) CheckHdf(file);
      if (format.option == std::string("/FB")) text = CheckTph(file);
      if (!keepTabs) continue;
      for (const ByteTorturePlace& place : set.Places)
        for (const std::string& piece : place.Texts)
          EXPECT_NE(text.find(Shown(piece, format.extra)), std::string::npos) << place.What << ": " << piece;
    }
  }
}

}  // namespace
}  // namespace unitdocs
