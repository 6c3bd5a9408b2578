/*
 * Checks the index and index tag records byte for byte, and the text that DescribeTopic and
 * ListTopic give for a topic. Tests close topics and add index entries first, then write the file
 * into a string and cut the two records out of it, or query the writer directly. After writing,
 * the writer reads topics from that string instead of its store, so the string must outlive such
 * reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/tph/tph_help_writer.h"
#include "writers/tph/tph_test_support.h"

namespace unitdocs {
namespace {

using tph_test::Word;

// Header, entry count and three offsets put this at 84; storing a topic above 2 before
// IndexRecords would shift it.
constexpr std::size_t kIndexRecordAt = 70 + 3 + 2 + 3 * 3;  // after a context record for topics 0 to 2

class TphIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer = TphHelpWriter::Create(run.Services(), "UNITDOCS help file", CompressionTable{}, 1);
    ASSERT_TRUE(writer);
  }
  void Line(std::int32_t topic, std::string_view text) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, nullptr);
    w->WriteLine(text);
    writer->CloseTopic(std::move(w));
  }
  void Add(std::string_view name, std::string_view qualifier, std::int32_t topic) {
    writer->IndexEntries->AddIndexEntry(name, qualifier, topic);
  }
  /// The index record and the index tag record of the written file, framed.
  std::pair<std::string, std::string> IndexRecords() {
    // This string ends with the call, so topics must not be read back through the writer
    // afterwards.
    std::string file;
    EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    // The length field leaves out the 3 header bytes, hence the added 3.
    std::string index = file.substr(kIndexRecordAt, 3 + Word(file, kIndexRecordAt + 1));
    std::size_t tagsAt = kIndexRecordAt + index.size();
    std::string tags = file.substr(tagsAt, 3 + Word(file, tagsAt + 1));
    return {index, tags};
  }

  // Declared before writer so that it is destroyed after it.
  TestRun run;
  std::unique_ptr<TphHelpWriter> writer;
};

// The length is passed by hand because the expected bytes contain zeros, where a plain C string
// would end.
std::string S(const char* bytes, std::size_t n) { return std::string(bytes, n); }

// 0xA4 is 32 x 5 + 4: "WriteHelp" keeps "Write" and adds "Help". "WriteHelpFile" shares nine
// characters with it, but the count stops at 7, so "lp" is written again.
TEST_F(TphIndexTest, NamesShareAtMostSevenCharacters) {
  Line(2, "x");
  Add("WriteHelpFile", "", 2);
  Add("Write", "", 2);
  Add("WriteHelp", "", 2);
  Add("WriteHelpFile", "", 1);  // the same word for another topic
  auto [index, tags] = IndexRecords();
  // The same word orders by topic.
  EXPECT_EQ(index, S("\4\x23\0\4\0"
                     "\5Write\2\0"
                     "\xA4Help\2\0"
                     "\xE6lpFile\1\0"   // 32 x 7 + 6
                     "\xE6lpFile\2\0",  // the name again: still 6 new characters
                     38));
  // Empty qualifiers add no tag, leaving the title's 2 + 1 + 18 + 1 = 22 bytes.
  EXPECT_EQ(tags, S("\6\x16\0\xFF\xFF\x12UNITDOCS help file\0", 25));
}

TEST_F(TphIndexTest, NameWhoseNewPartIsTooLongIsShortened) {
  Line(2, "x");
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
  Add(longName, "", 2);
  Add(longName + "Z", "", 2);
  auto [index, tags] = IndexRecords();
  // The first keeps 31 characters; the second is built on what a reader
  // rebuilt from the first: 7 shared, 31 new.
  std::string expected = S("\4\0\0\2\0", 5);
  expected += static_cast<char>(31) + longName.substr(0, 31) + S("\2\0", 2);
  // Characters 7 to 37 are written; the last three of the 41 are dropped.
  expected += static_cast<char>(32 * 7 + 31) + longName.substr(7, 31) + S("\2\0", 2);
  // The data is 2 + 34 + 34 = 70 bytes, so the high length byte stays 0.
  expected[1] = static_cast<char>(expected.size() - 3);
  EXPECT_EQ(index, expected);
}

TEST_F(TphIndexTest, EmptyIndexAndQualifiers) {
  Line(2, "x");
  auto [index, tags] = IndexRecords();
  EXPECT_EQ(index, S("\4\2\0\0\0", 5));
  EXPECT_EQ(tags, S("\6\x16\0\xFF\xFF\x12UNITDOCS help file\0", 25));

  TestRun other;
  {
    writer = TphHelpWriter::Create(other.Services(), "", CompressionTable{}, 1);
    Line(2, "x");
    const std::string qualifier(255, 'Q');
    Add("b", qualifier, 2);
    Add("a", "", 2);
    Add("c", qualifier + "cut", 2);  // no length byte counts beyond 255
    auto [index2, tags2] = IndexRecords();
    // No title; entry 0 ("a") has no qualifier.
    std::string expected = S("\6\0\0", 3);
    expected += S("\1\0\xFF", 3) + qualifier + S("\0", 1);
    expected += S("\2\0\xFF", 3) + qualifier + S("\0", 1);
    // The length bytes in expected are still zero, so data and length are compared apart: two tags
    // of 259 bytes make 518.
    EXPECT_EQ(tags2.substr(3), expected.substr(3));
    EXPECT_EQ(Word(tags2, 1), expected.size() - 3);
    // The writer uses the services of other, which ends before the fixture does, so it must go
    // first.
    writer.reset();
  }
}

// A single entry loses its "  a) " prefix. Without entries, the first line holding a letter or
// digit is used from that character on, so ".." counts as no text.
TEST_F(TphIndexTest, DescribeTopic) {
  Line(2, "x");
  Line(3, "  -- 12 apples");
  Line(4, "..");
  Add("WriteHelp", "HELPUNIT", 2);
  Add("Beta", "", 5);
  Add("Alpha", "", 5);
  EXPECT_EQ(writer->DescribeTopic(2), "HELPUNIT(Key: WriteHelp)");
  EXPECT_EQ(writer->DescribeTopic(5), "  a) Alpha  b) Beta");
  EXPECT_EQ(writer->DescribeTopic(3), "1st line:   12 apples");
  EXPECT_EQ(writer->DescribeTopic(4), "  (No text, no index entry)");
  EXPECT_EQ(writer->DescribeTopic(9), "  (No text, no index entry)");
  // The same from the written file.
  std::string file;
  EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
  EXPECT_EQ(writer->DescribeTopic(3), "1st line:   12 apples");
}

TEST_F(TphIndexTest, ListTopicWritesTheDecodedLines) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  w->WriteLine("one");
  w->WriteLink("two", 3);
  w->BreakParagraph();
  writer->CloseTopic(std::move(w));
  std::string file;  // read after the writing
  // The first pass lists from the uncoded store, the second from the coded file written in
  // between.
  for (int written = 0; written < 2; ++written) {
    std::string listed;
    StringStream out(listed);
    writer->ListTopic(out, 2);
    EXPECT_EQ(listed, "one\r\n\2two\2\r\n \r\n") << written;
    writer->ListTopic(out, 3);  // no text: nothing
    EXPECT_EQ(listed, "one\r\n\2two\2\r\n \r\n") << written;
    if (written == 0) {
      ASSERT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    }
  }
}

}  // namespace
}  // namespace unitdocs
