#include "writers/tph/tph_help_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/run_end.h"
#include "writers/tph/nibble_stream.h"
#include "writers/tph/tph_test_support.h"

namespace unitdocs {
namespace {

using tph_test::Word;
using tph_test::Word24;

constexpr std::size_t kContextRecordAt = 70;

class TphWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(CompressionTable{}); }
  void Make(const CompressionTable& table) {
    writer = TphHelpWriter::Create(run.Services(), "UNITDOCS help file", table, 1);
    ASSERT_TRUE(writer);
  }
  /// Opens topic, lets write fill it and closes it.
  template <class Write>
  void Topic(std::int32_t topic, Write write) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, nullptr);
    ASSERT_TRUE(w);
    write(*w);
    writer->CloseTopic(std::move(w));
  }
  void Line(std::int32_t topic, std::string_view text) {
    Topic(topic, [&](TopicWriter& w) { w.WriteLine(text); });
  }
  WriteStatus WriteFile(std::string& file) { return writer->WriteFile(std::make_unique<StringStream>(file)); }
  /// The written file, kept here: the writer reads its topics back from it.
  const std::string& WriteFile() {
    EXPECT_EQ(WriteFile(written), WriteComplete);
    return written;
  }
  /// The lines of a topic of the written file.
  std::vector<std::string> LinesOf(std::int32_t topic) {
    std::vector<std::string> lines;
    std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(topic);
    if (!reader) return lines;
    char line[257];
    while (reader->MoreText()) {
      std::uint16_t n = reader->ReadLine(line, 256);
      lines.emplace_back(line, n);
    }
    return lines;
  }

  std::string written;
  TestRun run;
  std::unique_ptr<TphHelpWriter> writer;
};

TEST_F(TphWriterTest, SmallFileByteForByte) {
  Topic(2, [](TopicWriter& w) {
    w.WriteLine("Hi");
    w.WriteLink("A", 3);
  });
  Line(3, "A");
  writer->IndexEntries->AddIndexEntry("Contents", "X.TPH", 2);
  writer->IndexEntries->AddIndexEntry("A", "U", 3);
  writer->SetMainTopic(2);
  EXPECT_EQ(writer->TopicCount(), 3);
  EXPECT_EQ(writer->TextSize(), 35);  // uncoded in the store: 21 + 14 bytes

  const unsigned char expected[] = {
      // Signature, 0x00 0x1A, stamp, 0x00, version 0x34, the second byte 1.
      'T', 'U', 'R', 'B', 'O', ' ', 'P', 'A', 'S', 'C', 'A', 'L', ' ', 'H', 'E', 'L', 'P', ' ', 'F', 'I', 'L',
      'E', '.', 0x00, 0x1A, '$', '*', '$', '*', ' ', '&', '&', '&', '&', '$', '*', '$', 0x00, 0x34, 0x01,
      // File header: options 0, main topic 2, largest text 7, 24 x 80, margin 0.
      0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x07, 0x00, 0x18, 0x50, 0x00,
      // Compression: nibbles; code 0 the line end, then the characters by
      // their run counts (0x02 and 'A' twice, 'H' and 'i' once), then the
      // unused values from 1.
      0x05, 0x0F, 0x00, 0x02, 0x00, 0x02, 'A', 'H', 'i', 0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      // Context: 4 entries; topics 0 and 1 have no text.
      0x01, 0x0E, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x92, 0x00, 0x00, 0xA4, 0x00, 0x00,
      // Index: "A" -> 3, "Contents" -> 2 (no shared prefix).
      0x04, 0x11, 0x00, 0x02, 0x00, 0x01, 'A', 0x03, 0x00, 0x08, 'C', 'o', 'n', 't', 'e', 'n', 't', 's', 0x02,
      0x00,
      // Index tags: the title, then the qualifiers of entries 0 and 1.
      0x06, 0x24, 0x00, 0xFF, 0xFF, 18, 'U', 'N', 'I', 'T', 'D', 'O', 'C', 'S', ' ', 'h', 'e', 'l', 'p', ' ', 'f',
      'i', 'l', 'e', 0x00, 0x00, 0x00, 1, 'U', 0x00, 0x01, 0x00, 5, 'X', '.', 'T', 'P', 'H', 0x00,
      // Topic 2 at 0x92: codes 3 4 0 1 2 1 0 ("Hi", 0, link "A", 0), the end
      // byte as code 5; one link, to topic 3.
      0x02, 0x04, 0x00, 0x43, 0x10, 0x12, 0x50, 0x03, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00,
      // Topic 3 at 0xA4: codes 2 0 5 and a zero padding code; no links.
      0x02, 0x02, 0x00, 0x02, 0x05, 0x03, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::string file = WriteFile();
  EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  // The writer now holds the file, and reads its topics from there.
  EXPECT_EQ(writer->TextSize(), static_cast<std::int64_t>(sizeof expected));
  EXPECT_EQ(writer->TopicOffset(2), 0x92);
  EXPECT_EQ(writer->TopicOffset(1), NoTextOffset);
  EXPECT_EQ(LinesOf(2), (std::vector<std::string>{"Hi", "\2A\2"}));
}

TEST_F(TphWriterTest, ContextRecordCoversTopicsUpToTheHighest) {
  for (std::int32_t t : {5, 3, 2, 4}) Line(t, "x");
  EXPECT_EQ(writer->TopicCount(), 5);
  writer->SetMainTopic(0x10002);  // low 16 bits
  std::string file = WriteFile();
  EXPECT_EQ(Word(file, 45), 2u);
  ASSERT_EQ(static_cast<std::uint8_t>(file[kContextRecordAt]), 1);
  EXPECT_EQ(Word(file, kContextRecordAt + 1), 6u * 3 + 2);
  EXPECT_EQ(Word(file, kContextRecordAt + 3), 6u);
  EXPECT_EQ(Word24(file, kContextRecordAt + 5), 0xFFFFFFu);
  EXPECT_EQ(Word24(file, kContextRecordAt + 8), 0xFFFFFFu);
  // The topics keep the order in which they were closed, each entry leading
  // to its own text record.
  std::uint32_t previous = 0;
  for (std::int32_t t : {5, 3, 2, 4}) {
    std::uint32_t at = Word24(file, kContextRecordAt + 5 + 3 * t);
    EXPECT_GT(at, previous);
    previous = at;
    EXPECT_EQ(static_cast<std::uint8_t>(file[at]), 2) << t;
    EXPECT_EQ(LinesOf(t), std::vector<std::string>{"x"});
  }
}

TEST_F(TphWriterTest, MostTopicsAFileCanHold) {
  Line(TphHelpWriter::MaxTopics, "x");
  std::string file;
  EXPECT_EQ(WriteFile(file), WriteComplete);
  EXPECT_EQ(Word(file, kContextRecordAt + 1), 65534u);

  Make(CompressionTable{});
  Line(TphHelpWriter::MaxTopics + 1, "x");
  std::string refused;
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteFile(refused), WriteRefused);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - too many topics.  Cannot create .TPH file.\n");
  EXPECT_EQ(refused, "");
}

TEST_F(TphWriterTest, RefusesAnIndexTooLargeForItsRecords) {
  // A record that can no longer fit ends the run as the entry is added; one
  // whose size only the sorted names tell is refused by WriteFile.
  const std::string refusal = "ERROR - too many index entries.  Cannot create .TPH file.\n  ";
  const std::string advice = "\n  Write the help file with /FH, /FP or /FT, or document fewer units per file.\n";
  struct Case {
    const char* what;
    std::int32_t entries;
    const char* prefix;
    const char* qualifier;
    std::string refused;  // what is printed; empty when the file is written
    bool whileAdding;
  };
  const Case cases[] = {
      // Empty names take 3 bytes each: the most entries just fit.
      {"most entries", TphHelpWriter::MaxIndexEntries, "", "", "", false},
      {"one entry too many", TphHelpWriter::MaxIndexEntries + 1, "", "",
       "\n" + refusal + "The help index passes the 21844 entries a .TPH file can hold." + advice, true},
      // Names sharing 10 characters: the length code keeps only 7, so the
      // entries take at least 1 + (4 to 7 new characters) + 2 bytes each.
      {"names too long for the index record", 10000, "Identifier", "",
       "\n" + refusal + "The index record passes the 65535 bytes a .TPH record can hold at index entry 6665." +
           advice,
       true},
      // 20,000 names "N" and 5 digits: 3 bytes each at the least, but in
      // name order most share 5 characters with the one before, so 4 and more.
      {"names that only sorted are too long", 20000, "N", "",
       refusal + "The index record would hold 82225 bytes, 16690 more than the 65535 a .TPH record can hold." +
           advice,
       false},
      // 2 + 1 + 5 + 1 bytes of tag per entry, after the title's 22.
      {"qualifiers too long for the tag record", 7500, "", "UNIT1",
       "\n" + refusal + "The index tag record passes the 65535 bytes a .TPH record can hold at index entry 7280." +
           advice,
       true},
      {"qualifiers that fit", 7000, "", "UNIT1", "", false},
  };
  for (const Case& c : cases) {
    Make(CompressionTable{});
    Line(2, "x");
    testing::internal::CaptureStdout();
    bool ended = false;
    try {
      for (std::int32_t i = 0; i < c.entries; ++i) {
        std::string digits = std::to_string(i);
        if (*c.prefix == 'N') digits.insert(0, 5 - digits.size(), '0');
        writer->IndexEntries->AddIndexEntry(std::string(c.prefix) + (*c.prefix ? digits : ""), c.qualifier, 2 + i);
      }
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 1) << c.what;
      ended = true;
    }
    EXPECT_EQ(ended, c.whileAdding) << c.what;
    std::string file;
    if (!ended) {
      EXPECT_EQ(WriteFile(file), c.refused.empty() ? WriteComplete : WriteRefused) << c.what;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.refused) << c.what;
    if (c.refused.empty()) {
      EXPECT_EQ(LinesOf(2), std::vector<std::string>{"x"}) << c.what;
    } else {
      EXPECT_EQ(file, "") << c.what;
    }
  }
}

TEST_F(TphWriterTest, FileCarriesTheTableItsTopicsAreCodedWith) {
  Line(2, "alpha beta");
  Line(3, "gamma");
  std::string file = WriteFile();
  CompressionTable table;
  std::copy(file.begin() + 55, file.begin() + 70, table.begin());
  EXPECT_EQ(table, writer->Compression());
  EXPECT_EQ(table[0], CompressionNibbles);
  EXPECT_NE(table, CompressionTable{});
  // Decoding the record with the table of the file gives the text back.
  std::uint32_t at = Word24(file, kContextRecordAt + 5 + 3 * 2);
  std::string record = file.substr(at + 3, Word(file, at + 1));
  StringStream in(record);
  NibbleStream reader(in, table);
  std::vector<std::uint8_t> text;
  reader.ReadText(text);
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("alpha beta\0", 11));
}

TEST_F(TphWriterTest, StoreCodedWithTheGivenTable) {
  Make(CompressionTable{2, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'});
  Topic(2, [](TopicWriter& w) {
    w.WriteLine(std::string(40, 'a'));
    w.WriteLink("zz", 9);
  });
  // 40 'a': runs of 17, 17 and 6 (3 codes each), then 0x00 -- far less
  // than the 43 bytes of text.
  EXPECT_LT(writer->TextSize(), 3 + 20 + 3 + 8);
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(2);
  ASSERT_TRUE(reader);
  EXPECT_EQ(static_cast<TphTopicWriter&>(*reader).KeywordCount(), 1);
  // A topic read back and closed again is stored anew, decoded and coded.
  std::int32_t first = writer->TopicOffset(2);
  writer->CloseTopic(std::move(reader));
  EXPECT_GT(writer->TopicOffset(2), first);
  WriteFile();
  EXPECT_EQ(LinesOf(2), (std::vector<std::string>{std::string(40, 'a'), "\2zz\2"}));
}

TEST_F(TphWriterTest, WithoutRunCountsTheStoredRecordsAreCopied) {
  writer->RunCounter.reset();
  Topic(2, [](TopicWriter& w) {
    w.WriteLine("plain");
    w.WriteLink("x", 3);
  });
  std::string file = WriteFile();
  EXPECT_EQ(writer->Compression(), CompressionTable{});
  std::uint32_t at = Word24(file, kContextRecordAt + 5 + 3 * 2);
  EXPECT_EQ(file.substr(at), std::string("\2\x0A\0plain\0\2x\2\0\3\10\0\0\0\0\0\1\0\3\0", 24));
}

TEST_F(TphWriterTest, ClosingEndsTheLineAndTheUnwrappedBlock) {
  Topic(2, [](TopicWriter& w) {
    w.ToggleWrap();
    w.WriteText("code");
    w.ToggleMarked();
    w.SetEmphasis(true);
  });
  EXPECT_EQ(writer->MaxTextSize(), 7);  // " code", 0x05, 0x00
  WriteFile();
  EXPECT_EQ(LinesOf(2), std::vector<std::string>{" code\5"});
}

TEST_F(TphWriterTest, ProgressFollowsTheTopicOrder) {
  std::vector<std::int32_t> done;
  run.progress = [&](std::int32_t d) { done.push_back(d); };
  for (std::int32_t t : {2, 3, 4}) Line(t, "x");
  Line(6, "y");
  WriteFile();
  // Topic 5 and topic 1 have no text and are passed over.
  EXPECT_EQ(done, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(TphWriterTest, CutsATextTooLongForItsRecordAtALineEnd) {
  // 1,000 lines of 70 bytes, each with a link: 936 lines fit 65,535 bytes.
  Topic(2, [](TopicWriter& w) {
    for (int i = 0; i < 1000; ++i) {
      w.WriteLink("L", 100 + i);
      w.WriteLine(std::string(66, 'x'));
    }
  });
  EXPECT_EQ(writer->CutTopics(), std::vector<std::int32_t>{2});
  EXPECT_EQ(writer->MaxTextSize(), 936 * 70);
  writer->IndexEntries->AddIndexEntry("Big", "U", 2);
  std::string file;
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteFile(file), WriteComplete);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\rWarning - topic text cut to fit the .TPH format: U(Key: Big)\n");
  std::vector<std::string> lines = LinesOf(2);
  ASSERT_EQ(lines.size(), 936u);
  EXPECT_EQ(lines.back(), "\2L\2" + std::string(66, 'x'));
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(2);
  auto& topic = static_cast<TphTopicWriter&>(*reader);
  ASSERT_EQ(topic.KeywordCount(), 936);
  EXPECT_EQ(topic.KeywordAt(935), 100 + 935);
}

TEST_F(TphWriterTest, CutsATextWhoseCodingOutgrowsItsRecord) {
  // 50,000 bytes fit the uncoded store, but most of the 200 characters get
  // no code in the file (three codes each), so the coded text would not fit.
  std::string line;
  for (int c = 0x20; line.size() < 200; ++c)
    if (c != 0x7F) line += static_cast<char>(c);
  Topic(2, [&](TopicWriter& w) {
    for (int i = 0; i < 250; ++i) w.WriteLine(line);
  });
  EXPECT_TRUE(writer->CutTopics().empty());
  std::string file;
  testing::internal::CaptureStdout();
  EXPECT_EQ(WriteFile(file), WriteComplete);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(writer->CutTopics(), std::vector<std::int32_t>{2});
  std::uint32_t at = Word24(file, kContextRecordAt + 5 + 3 * 2);
  EXPECT_LE(Word(file, at + 1), 65535u);
  std::vector<std::string> lines = LinesOf(2);
  EXPECT_GT(lines.size(), 100u);
  EXPECT_LT(lines.size(), 250u);
  for (const std::string& l : lines) EXPECT_EQ(l, line);
}

}  // namespace
}  // namespace unitdocs

namespace unitdocs {
namespace {

TEST(TphWriterStorage, LostTextIsReportedNotWritten) {
  TempStorageConfig none;
  none.EmsInstalled = false;
  none.XmsInstalled = false;
  none.TempList = "/nonexistent-unitdocs-dir";
  {
    TestRun run(none);
    EXPECT_FALSE(TphHelpWriter::Create(run.Services(), "t", CompressionTable{}, 1));
  }
  // A store of two EMS pages and nothing behind them fills up.
  TempStorageConfig small = none;
  small.EmsInstalled = true;
  small.EmsPages = 2;
  TestRun run(small);
  std::unique_ptr<TphHelpWriter> writer = TphHelpWriter::Create(run.Services(), "t", CompressionTable{}, 1);
  ASSERT_TRUE(writer);
  for (std::int32_t t = 2; t < 6; ++t) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(t, nullptr);
    for (int i = 0; i < 200; ++i) w->WriteLine(std::string(60, 'x'));
    writer->CloseTopic(std::move(w));
  }
  std::string file;
  EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), 101);
  EXPECT_EQ(file, "");
}

TEST(TphWriterLimits, RefusesPositionsBeyondTheContextEntries) {
  TestRun run;
  std::unique_ptr<TphHelpWriter> writer = TphHelpWriter::Create(run.Services(), "t", CompressionTable{}, 1);
  ASSERT_TRUE(writer);
  writer->RunCounter.reset();  // copied as stored: 65,014 bytes a topic
  const std::string line(64, 'x');
  for (std::int32_t t = 2; t <= 261; ++t) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(t, nullptr);
    for (int i = 0; i < 1000; ++i) w->WriteLine(line);
    writer->CloseTopic(std::move(w));
  }
  // Topic 261 would start beyond 16 MB.
  EXPECT_GT(writer->TextSize() - 65014, 0xFFFFFF);
  std::string file;
  testing::internal::CaptureStdout();
  EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteRefused);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - help file too large.  Cannot create .TPH file.\n");
}

}  // namespace
}  // namespace unitdocs
