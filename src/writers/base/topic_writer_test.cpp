/*
 * Checks the base topic writer by the exact bytes it produces, read from a string that the
 * writer's stream refers to; the string must therefore outlive the writer. Tests of plain state
 * use a subclass that adds nothing. Where the order of virtual calls matters, a second subclass
 * writes visible marks for links and emphasis.
 */
#include "writers/base/topic_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "storage/stream.h"
#include "util/run_end.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace {

// The base operations with a visible link and emphasis markup, so that the
// order of the calls the base makes shows in the bytes.
class MarkingWriter : public TopicWriter {
 public:
  explicit MarkingWriter(std::string& bytes) : TopicWriter(7, std::make_unique<StringStream>(bytes)) {}
  void WriteLink(std::string_view text, std::int32_t topic) override {
    WriteText("[" + std::string(text) + "|" + std::to_string(topic) + "]");
  }
  // The base call moves the depth, then the mark goes through WriteText and so clears AtLineStart.
  // That is why a heading's closing mark leaves a line open.
  void SetEmphasis(bool on) override {
    TopicWriter::SetEmphasis(on);
    WriteText(on ? "<" : ">");
  }
};

class BareWriter : public TopicWriter {
 public:
  explicit BareWriter(std::string& bytes) : TopicWriter(3, std::make_unique<StringStream>(bytes)) {}
};

TEST(TopicWriter, EmptyTextLeavesLineStartAsItWas) {
  std::string bytes;
  BareWriter w(bytes);
  EXPECT_TRUE(w.AtLineStart);
  w.WriteText("");
  EXPECT_TRUE(w.AtLineStart);
  w.WriteText("ab");
  EXPECT_FALSE(w.AtLineStart);
  w.WriteText("");
  EXPECT_FALSE(w.AtLineStart);
  w.WriteLine("c");
  EXPECT_TRUE(w.AtLineStart);
  EXPECT_EQ(bytes, "abc\r\n");
  EXPECT_EQ(w.Topic, 3);
}

TEST(TopicWriter, EmptyLineOnAFreshWriterIsOnlyALineEnd) {
  std::string bytes;
  BareWriter w(bytes);
  w.WriteLine("");
  EXPECT_EQ(bytes, "\r\n");
}

TEST(TopicWriter, BreakParagraphLeavesOneEmptyLine) {
  // endLine chooses WriteLine or WriteText for before. In the last case WriteLine("") gives the
  // first line end, and BreakParagraph, finding AtLineStart true, adds just one more.
  struct Case {
    const char* before;
    bool endLine;
    const char* bytes;
  } cases[] = {
      {"line", true, "line\r\n\r\n"},    // right after WriteLine: one empty line
      {"half", false, "half\r\n\r\n"},  // in mid-line: the line ends, then one empty line
      {"", true, "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    BareWriter w(bytes);
    if (c.endLine) {
      w.WriteLine(c.before);
    } else {
      w.WriteText(c.before);
    }
    w.BreakParagraph();
    EXPECT_EQ(bytes, c.bytes) << c.before;
    EXPECT_TRUE(w.AtLineStart);
  }
}

TEST(TopicWriter, HeadingIsEmphasisedBetweenParagraphBreaks) {
  std::string bytes;
  MarkingWriter w(bytes);
  w.WriteText("text");
  w.WriteHeading("Fields:");
  // The closing markup follows the heading's line end, so the paragraph
  // break after it finds an open line and ends it first.
  EXPECT_EQ(bytes, "text\r\n\r\n<Fields:\r\n>\r\n\r\n");
  EXPECT_EQ(w.EmphasisDepth, 0);
}

TEST(TopicWriter, LinkLinePadsToWidthPlusOne) {
  // The width counts the shown text, not the markup around it: "Init" at width 6 gets 6 + 1 - 4 =
  // 3 blanks after the bracket, and an empty text at width 0 gets one.
  struct Case {
    const char* text;
    std::int16_t width;
    const char* bytes;
  } cases[] = {
      {"Init", 6, "[Init|9]   \r\n"},
      {"Done", 4, "[Done|9] \r\n"},
      {"TooLong", 3, "[TooLong|9]\r\n"},
      {"", 0, "[|9] \r\n"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    MarkingWriter w(bytes);
    w.WriteLinkLine(c.text, c.width, 9);
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(TopicWriter, EndEmphasisClosesEveryLevel) {
  std::string bytes;
  MarkingWriter w(bytes);
  w.SetEmphasis(true);
  w.SetEmphasis(true);
  EXPECT_EQ(w.EmphasisDepth, 2);
  // Each level is closed through the override, so two closing marks appear.
  w.EndEmphasis();
  EXPECT_EQ(w.EmphasisDepth, 0);
  EXPECT_EQ(bytes, "<<>>");
}

TEST(TopicWriter, UnbalancedEmphasisOffStaysAtZero) {
  std::string bytes;
  BareWriter w(bytes);
  // Without the check for 0 the 8-bit depth would wrap to 255, and EndEmphasis would make 255
  // closing calls.
  w.SetEmphasis(false);
  EXPECT_EQ(w.EmphasisDepth, 0);
  w.EndEmphasis();
  EXPECT_EQ(w.EmphasisDepth, 0);
}

TEST(TopicWriter, BlocksOnlyFlipTheirFlags) {
  std::string bytes;
  BareWriter w(bytes);
  w.ToggleWrap();
  w.ToggleMarked();
  EXPECT_TRUE(w.NoWrap);
  EXPECT_TRUE(w.Marked);
  w.ToggleWrap();
  w.ToggleMarked();
  w.EndList();
  EXPECT_FALSE(w.NoWrap);
  EXPECT_FALSE(w.Marked);
  EXPECT_EQ(bytes, "");
}

TEST(TopicWriter, AbstractOperationsEndTheRunWith211) {
  std::string bytes;
  BareWriter w(bytes);
  // Room for the 7 bytes passed as max and the zero byte after them.
  char line[8];
  // Gives the exit code carried by the RunEnd that call throws, or 0 if call returns, so an
  // operation that comes back quietly fails the comparison with 211.
  auto code = [](auto&& call) {
    try {
      call();
    } catch (const RunEnd& end) {
      return end.ExitCode();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { w.ReadLine(line, 7); }), 211);
  EXPECT_EQ(code([&] { w.MoreText(); }), 211);
  EXPECT_EQ(code([&] { w.WriteLink("x", 2); }), 211);
}

}  // namespace
}  // namespace unitdocs
