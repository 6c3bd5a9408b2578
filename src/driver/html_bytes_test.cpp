// Every byte value in every place where source text reaches a help file,
// through the HTML writer in several code pages: each piece of source text
// must stand in the page as its own text, converted to UTF-8 and escaped,
// and nothing of it may become markup.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/test_files.h"
#include "platform/code_page.h"
#include "support/byte_torture.h"
#include "writers/html/html_escape.h"

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

using HtmlBytes = TempDirTest;

std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST_F(HtmlBytes, EverySourceByteIsTextInEveryCodePage) {
  const ByteTortureSet set = MakeByteTortureSet();
  const std::string unit = WriteByteTortureSet(set, root_);
  ASSERT_FALSE(unit.empty());
  for (const char* page : {"437", "1252", "UTF-8"}) {
    const std::string out = (fs::path(root_) / "BYTES.HTML").string();
    // /T0 keeps tabs as tab bytes, so that every piece arrives as written.
    ProgramRun run = RunProgram(UNITDOCS_BINARY, {"/FW", "/T0", "/C", page, "/O" + out, unit});
    ASSERT_EQ(run.exitCode, 0) << page << "\n" << run.output;
    std::ifstream in(out, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string html = bytes.str();

    Utf8Converter converter(*CodePageNamed(page));
    ASSERT_TRUE(converter.IsOpen()) << converter.OpenError();
    int pieces = 0;
    for (const ByteTorturePlace& place : set.Places) {
      for (const std::string& text : place.Texts) {
        std::string shown;
        AppendHtmlText(converter.Convert(text), shown);
        EXPECT_NE(html.find(shown), std::string::npos) << page << ", " << place.What << ": " << text;
        ++pieces;
      }
    }
    EXPECT_GT(pieces, 40);
    // The page's own markup only: one style sheet, one script, no control
    // byte but the line ends and tabs.
    EXPECT_EQ(Occurrences(html, "<script"), 1u) << page;
    EXPECT_EQ(Occurrences(html, "<style"), 1u) << page;
    for (unsigned char c : html) {
      if ((c < 32 && c != '\r' && c != '\n' && c != '\t') || c == 127) {
        ADD_FAILURE() << page << ": control byte " << int(c) << " in the page";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace unitdocs
