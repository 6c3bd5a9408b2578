/*
 * Compares the topic writer's output byte for byte with literals, then checks its flags, its link
 * targets and its reading of uncoded text. The markup cases run from one table, each on a fresh
 * writer over a memory stream, so no flag or link carries over from one case to the next. The
 * reading test goes the other way, from fixed bytes to lines.
 */
#include "writers/tph/tph_topic_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/memory_stream.h"
#include "writers/tph/tph_help_writer.h"
#include "writers/tph/tph_test_support.h"

namespace unitdocs {
namespace {

// The length is passed because the expected bytes hold 0x00, where a plain conversion from a C
// string would stop.
std::string B(const char* text, std::size_t n) { return std::string(text, n); }

TEST(TphTopicWriter, Markup) {
  struct Case {
    const char* what;
    std::function<void(TopicWriter&)> write;
    std::string bytes;
  };
  const Case cases[] = {
      {"line", [](TopicWriter& w) { w.WriteLine("abc"); }, B("abc\0", 4)},
      {"line while unwrapped: the next line starts with a blank",
       [](TopicWriter& w) {
         w.NoWrap = true;
         w.WriteLine("abc");
       },
       B("abc\0 ", 5)},
      {"paragraph break on a fresh topic", [](TopicWriter& w) { w.BreakParagraph(); }, B(" \0", 2)},
      {"paragraph break in a line",
       [](TopicWriter& w) {
         w.WriteText("x");
         w.BreakParagraph();
       },
       B("x\0 \0", 4)},
      {"link", [](TopicWriter& w) { w.WriteLink("Go", 7); }, B("\2Go\2", 4)},
      {"unwrapped block at a line start",
       [](TopicWriter& w) {
         // The first toggle writes a blank, the line adds a, 0x00 and the next line's blank, and
         // the second toggle ends that open line with 0x00.
         w.ToggleWrap();
         w.WriteLine("a");
         w.ToggleWrap();
       },
       B(" a\0 \0", 5)},
      {"unwrapped block in a line: the next line starts with a blank",
       [](TopicWriter& w) {
         w.WriteText("x");
         w.ToggleWrap();
       },
       B("x\0 ", 3)},
      {"marked block", [](TopicWriter& w) { w.ToggleMarked(); w.WriteText("m"); w.ToggleMarked(); }, B("\5m\5", 3)},
      {"emphasis is not shown", [](TopicWriter& w) { w.SetEmphasis(true); w.WriteText("e"); w.EndEmphasis(); },
       B("e", 1)},
      {"heading",
       [](TopicWriter& w) {
         w.WriteText("x");
         w.WriteHeading("Fields:");
       },
       B("x\0 \0Fields:\0 \0", 14)},
      {"link line", [](TopicWriter& w) { w.WriteLinkLine("ab", 4, 3); }, B("\2ab\2   \0", 8)},
      {"control bytes of text and of a link's text are stand-ins",
       [](TopicWriter& w) {
         // The five bytes 0x00, 0x01, 0x02, 0x05 and 0x7F each become a question mark, while the
         // tab passes unchanged.
         w.WriteLine(B("a\0\1\2\5\x7F\tb", 8));
         w.WriteLink(B("\2\0", 2), 3);
       },
       B("a?????\tb\0\2??\2", 13)},
  };
  for (const Case& c : cases) {
    TphTopicWriter w(5, MemoryStream::Create(1000));
    c.write(w);
    EXPECT_EQ(BytesOf(w), c.bytes) << c.what;
  }
}

TEST(TphTopicWriter, FlagsFollowTheMarkup) {
  TphTopicWriter w(5, MemoryStream::Create(100));
  w.ToggleWrap();
  EXPECT_TRUE(w.NoWrap);
  EXPECT_FALSE(w.AtLineStart);  // the blank that starts the line
  w.WriteLine("a");
  // WriteLine has already put the next line's blank after the 0x00, so that line counts as begun.
  EXPECT_FALSE(w.AtLineStart);
  w.ToggleMarked();
  EXPECT_TRUE(w.Marked);
}

TEST(TphTopicWriter, LinkTargetsInOrderBeyondTheFirstBlock) {
  TphTopicWriter w(5, MemoryStream::Create(1000));
  EXPECT_EQ(w.KeywordCapacity, 5);
  // Forty links outgrow the block twice, from 5 to 37 and then to 74 targets, so the checks below
  // also cover the copying of earlier targets and the two leading zero words.
  for (std::int32_t t = 0; t < 40; ++t) w.WriteLink("", 100 + t);
  // Only the low 16 bits of a topic number are kept.
  w.WriteLink("", 0x10003);
  ASSERT_EQ(w.KeywordCount(), 41);
  for (std::uint16_t i = 0; i < 40; ++i) EXPECT_EQ(w.KeywordAt(i), 100 + i);
  EXPECT_EQ(w.KeywordAt(40), 3);
  EXPECT_EQ(w.Keywords[0], 0);
  EXPECT_EQ(w.Keywords[1], 0);
}

TEST(TphTopicWriter, ReadsUncodedLinesBack) {
  // The 24 bytes take in the literal's own closing 0x00, which ends the line "tail".
  std::string text = B("first\0\0a long line\0tail", 24);
  TphTopicWriter w(5, MemoryStream::CreateOver(text.data(), static_cast<std::uint16_t>(text.size())));
  char line[8];
  std::vector<std::string> lines;
  // With at most 7 characters a call, "a long line" comes as "a long " and "line". The empty
  // second line returns 0, so the loop has to ask MoreText instead of stopping at 0.
  while (w.MoreText()) {
    std::uint16_t n = w.ReadLine(line, 7);
    EXPECT_EQ(line[n], '\0');
    lines.emplace_back(line, n);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "a long ", "line", "tail"}));
  EXPECT_EQ(w.Text->Status(), StreamOk);
  EXPECT_EQ(w.ReadLine(line, 7), 0);
}

}  // namespace
}  // namespace unitdocs
