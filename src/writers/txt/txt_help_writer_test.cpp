/*
 * Checks the exact bytes that topic writers produce, how closed topics are stored and read back,
 * and the file made from them. A test usually takes a writer from a TestRun's services, opens a
 * topic, writes to it, hands it back through CloseTopic, and then compares what ReopenTopic or
 * WriteFile gives. Index entries are added separately, and a topic without one stays out of the
 * file. Tests that limit storage change the run's settings before or after Create, depending on
 * which allocation is to fail. The last test checks the record list's offsets on their own.
 */
#include "writers/txt/txt_help_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/memory_stream.h"
#include "storage/temp_storage.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace {

// Spelled out again because the writer's own constant sits in an unnamed namespace and cannot be
// reached from here.
const std::string kDashes = ";------------------------------------------";

// Gives each test a fresh run and a writer made from it, so no topic, index entry or storage
// setting carries over from one test to the next.
class TxtWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer = TxtHelpWriter::Create(run.Services());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use writer
    // without a null check.
    ASSERT_TRUE(writer);
  }
  std::string WriteFile() {
    std::string file;
    // EXPECT rather than ASSERT, since the fatal form can only be used in a function that returns
    // void.
    EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    return file;
  }

  // Declared before writer and so destroyed after it: the writer is built from this run's
  // services.
  TestRun run;
  std::unique_ptr<TxtHelpWriter> writer;
};

TEST_F(TxtWriterTest, Markup) {
  // One row per piece of markup: the calls to make and the exact bytes they must leave in the
  // buffer. Lambdas without captures convert to the plain function pointer.
  struct Case {
    const char* name;
    void (*write)(TopicWriter&);
    std::string bytes;
  } cases[] = {
      {"link with empty text", [](TopicWriter& w) { w.WriteLink("", 12); }, std::string("\x04" "12\x05\x05")},
      {"link", [](TopicWriter& w) { w.WriteLink("Draw", 305); }, std::string("\x04" "305\x05" "Draw\x05")},
      {"nested emphasis: markup at the outer pair only",
       [](TopicWriter& w) {
         w.SetEmphasis(true);
         w.SetEmphasis(true);
         w.WriteText("bold");
         // One call closes both levels, and still only one byte 2 is written, where the depth
         // reaches 0.
         w.EndEmphasis();
       },
       "\x02" "bold\x02"},
      {"inner pair closes nothing",
       [](TopicWriter& w) {
         w.SetEmphasis(true);
         w.SetEmphasis(true);
         // Takes the depth from 2 to 1, so nothing is written and "still" remains emphasized.
         w.SetEmphasis(false);
         w.WriteText("still");
         w.SetEmphasis(false);
       },
       "\x02still\x02"},
      {"wrap toggled in mid-line ends the line first",
       [](TopicWriter& w) {
         w.WriteText("text");
         w.ToggleWrap();
       },
       "text\r\n!LINE\r\n!NOWRAP\r\n"},
      {"wrap toggled at a line start",
       [](TopicWriter& w) {
         // A new topic is at a line start, so no empty line comes before "!LINE". WriteLine below
         // leaves the writer at a line start again, which spares the second toggle its line end
         // too.
         w.ToggleWrap();
         w.WriteLine("  code");
         w.ToggleWrap();
       },
       "!LINE\r\n!NOWRAP\r\n  code\r\n!LINE\r\n!WRAP\r\n"},
      {"marked block", [](TopicWriter& w) {
         w.ToggleMarked();
         w.WriteText("note");
         w.ToggleMarked();
       },
       "\x03note\x03"},
      {"heading in mid-line",
       [](TopicWriter& w) {
         w.WriteText("x");
         // The heading first ends the open line and adds an empty one. Its closing byte 2 stands
         // on the line after the heading text, followed by another empty line.
         w.WriteHeading("Fields:");
       },
       "x\r\n\r\n\x02" "Fields:\r\n\x02\r\n\r\n"},
      {"link line", [](TopicWriter& w) { w.WriteLinkLine("Init", 6, 9); }, "\x04" "9\x05Init\x05   \r\n"},
      // Links whose text is put together with their start, up to 64 bytes,
      // and beyond; the most negative topic has the most digits.
      {"links of every length",
       [](TopicWriter& w) {
         w.WriteLink("", 7);
         // 64 bytes is the longest text sent in one piece with its start. The topic is written as
         // a subtraction because 2147483648 does not fit an int literal.
         w.WriteLink(std::string(64, 'a'), -2147483647 - 1);
         w.WriteLink(std::string(65, 'b') + "\x01", 2147483647);
       },
       "\x04" "7\x05\x05\x04-2147483648\x05" + std::string(64, 'a') + "\x05\x04" "2147483647\x05" +
           std::string(65, 'b') + "?\x05"},
      // Source text never writes markup.
      {"control bytes of text and of a link's text are stand-ins",
       [](TopicWriter& w) {
         // The length of 10 is given because the text holds a zero byte, where a plain C string
         // would end. Bytes 2, 3, 4, 5, 0 and 127 turn into "?", while the tab and the digit 9
         // stay.
         w.WriteText(std::string("a\x02\x03\x04" "9\x05\0\x7F\tb", 10));
         w.WriteLink("\x05x\r\n", 4);
       },
       "a???9???\tb\x04" "4\x05?x??\x05"},
      {"a directive or a comment line that text would start gets a blank",
       [](TopicWriter& w) {
         w.WriteLine("!TOPIC 9 x");
         // WriteLine has ended its line, so this ";" would open one and gets a blank. The "!"
         // after it is in mid-line and gets none.
         w.WriteText(";c");
         w.WriteText("!");
       },
       " !TOPIC 9 x\r\n ;c!"},
  };
  for (const Case& c : cases) {
    // Each case has its own writer, which is dropped without CloseTopic. The expected bytes
    // therefore hold only what the calls wrote and no closing markup.
    std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
    ASSERT_TRUE(w);
    c.write(*w);
    EXPECT_EQ(BytesOf(*w), c.bytes) << c.name;
  }
}

// Short tokens are tested word by word as they are copied: a control byte
// at any place, in text of any length around the short ones, is a stand-in,
// and every other byte arrives as it is.
TEST_F(TxtWriterTest, ControlBytesOfTextOfEveryLengthAreStandIns) {
  // Values on both sides of each border: 31 and 32, then 126, 127 and 128. Bytes from 128 up must
  // pass unchanged.
  const unsigned char probes[] = {0, 1, '\r', 31, ' ', 'x', '}', '~', 127, 128, 0xC4, 0xFF};
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned char probe : probes) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(probe);
        // The "x" goes in first, so the text under test is always in mid-line. It also shifts each
        // position by one, hence at + 1 below.
        std::string expected = "x" + text;
        // Tab would be an exception to this rule, as it is kept, but it is not among the probes.
        if (probe < 32 || probe == 127) expected[at + 1] = '?';
        std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
        ASSERT_TRUE(w);
        w->WriteText("x");
        w->WriteText(text);
        // Fatal, so that one broken rule stops the test at the first of its 2520 combinations
        // instead of reporting them all.
        ASSERT_EQ(BytesOf(*w), expected) << length << " " << at << " " << int(probe);
      }
    }
  }
}

TEST_F(TxtWriterTest, CloseTopicClosesOpenMarkupAndStoresTheBytes) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(7, nullptr);
  w->SetEmphasis(true);
  w->WriteText("a");
  w->ToggleMarked();
  w->ToggleWrap();
  // Emphasis, the marked block and the unwrapped block are all still open here, and the line is
  // not ended.
  w->WriteText("b");
  writer->CloseTopic(std::move(w));

  EXPECT_EQ(writer->TopicCount(), 1);
  EXPECT_EQ(writer->HighestTopic, 7);
  // The bytes after "b" come from CloseTopic: it closes the emphasis, then turns wrapping back on,
  // which first ends the open line, and closes the marked block last.
  const std::string stored = "\x02" "a\x03\r\n!LINE\r\n!NOWRAP\r\nb\x02\r\n!LINE\r\n!WRAP\r\n\x03";
  EXPECT_EQ(writer->TextSize(), static_cast<std::int64_t>(stored.size()));

  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(7);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Topic, 7);
  EXPECT_TRUE(reader->AtLineStart);
  EXPECT_EQ(BytesOf(*reader), stored);
  // A topic that was never stored gives null, and so does a negative number.
  EXPECT_FALSE(writer->ReopenTopic(8));
  EXPECT_FALSE(writer->ReopenTopic(-1));
}

TEST_F(TxtWriterTest, ReopenReadsTheFirstRecordOfATopicAndLeavesTheStore) {
  // Only the address is used, as a value to compare; no real Symbol is needed.
  int symbolStandIn = 0;
  auto* symbol = reinterpret_cast<Symbol*>(&symbolStandIn);
  // Two records with the same topic number, to show which one a lookup takes.
  for (const char* text : {"first", "second"}) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(4, symbol);
    w->WriteText(text);
    writer->CloseTopic(std::move(w));
  }
  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  w->WriteText("third");
  writer->CloseTopic(std::move(w));

  ASSERT_EQ(writer->Topics.Count(), 3);
  // "first" fills bytes 0 to 4 of the store, so the second record starts at 5.
  EXPECT_EQ(writer->Topics.OffsetOf(1), 5);
  EXPECT_EQ(writer->Topics.ItemAt(1)->Length, 6);
  EXPECT_EQ(writer->Topics.ItemAt(1)->Symbol, symbol);
  EXPECT_EQ(writer->Topics.ItemAt(2)->Symbol, nullptr);
  EXPECT_EQ(writer->HighestTopic, 4);
  // Read twice, since the first reading must not use up or move the stored bytes.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(4);
    ASSERT_TRUE(reader);
    EXPECT_EQ(BytesOf(*reader), "first");
  }
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(3);
  EXPECT_EQ(BytesOf(*reader), "third");
  // 5 + 6 + 5 bytes: reopening topics has added nothing to the store.
  EXPECT_EQ(writer->TextSize(), 16);

  // A format that reorders the records (as a sort would) finds the first one
  // in their new order.
  TopicRecord* first = writer->Topics.ItemAt(0);
  // Swaps the first two records. The old first one was saved above because this call replaces it
  // in its place.
  writer->Topics.PutAt(0, writer->Topics.ItemAt(1));
  writer->Topics.PutAt(1, first);
  EXPECT_EQ(BytesOf(*writer->ReopenTopic(4)), "second");
  EXPECT_EQ(BytesOf(*writer->ReopenTopic(3)), "third");
  // A topic closed after that goes at the end of the new order.
  w = writer->NewTopic(6, nullptr);
  w->WriteText("fourth");
  writer->CloseTopic(std::move(w));
  std::vector<std::int32_t> order;
  for (const TopicRecord* record : writer->Topics) order.push_back(record->Topic);
  EXPECT_EQ(order, (std::vector<std::int32_t>{4, 4, 3, 6}));
  // Offsets go by the order in which records were made, not by their present place. The record now
  // at the front was made second, so NumberOf gives 1 and its offset is still 5.
  EXPECT_EQ(writer->Topics.OffsetOf(writer->Topics.NumberOf(writer->Topics.ItemAt(0))), 5);
  EXPECT_EQ(BytesOf(*writer->ReopenTopic(6)), "fourth");
}

// Closed topics go to the store several at a time: small ones gathered,
// one larger than a topic's buffer on its own, with a topic reopened in
// between. Every topic reads back whole, at the place its record gives.
TEST_F(TxtWriterTest, TopicsOfEverySizeReachTheStoreWhole) {
  std::vector<std::string> texts;
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < 300; ++i) {
    // Six texts have more than 9000 bytes, at i = 7, 57 and so on up to 257. The others have 0 to
    // 2999 bytes, and the one at i = 0 is empty.
    std::string text(i % 50 == 7 ? 9000 + i : (i * 37) % 3000, static_cast<char>('a' + i % 26));
    // Marks the start of each text, so that one read from a wrong place in a run of equal letters
    // would show.
    if (!text.empty()) text[0] = '#';
    std::unique_ptr<TopicWriter> w = writer->NewTopic(10 + i, nullptr);
    w->WriteText(text);
    writer->CloseTopic(std::move(w));
    texts.push_back(text);
    total += static_cast<std::int64_t>(text.size());
    if (i == 150) {
      // Topic 87 was closed long before this point; its text has 77 * 37 = 2849 bytes.
      EXPECT_EQ(BytesOf(*writer->ReopenTopic(10 + 77)), texts[77]);
      EXPECT_EQ(BytesOf(*writer->ReopenTopic(10 + i)), text);  // closed just now
    }
  }
  EXPECT_EQ(writer->TextSize(), total);
  std::int64_t offset = 0;
  for (std::int32_t i = 0; i < 300; ++i) {
    const std::string& text = texts[static_cast<std::size_t>(i)];
    // Each record must start where the one before it ended. The empty first text therefore shares
    // offset 0 with the second.
    EXPECT_EQ(writer->Topics.OffsetOf(static_cast<std::size_t>(i)), offset) << i;
    EXPECT_EQ(writer->Topics.ItemAt(i)->Length, text.size()) << i;
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(10 + i)), text) << i;
    offset += static_cast<std::int64_t>(text.size());
  }
  EXPECT_EQ(writer->TextLost(), 0);
}

TEST_F(TxtWriterTest, TopicsWithoutIndexEntriesGiveOnlyTheWidth) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  writer->SetMainTopic(2);
  w->WriteLine("contents");
  writer->CloseTopic(std::move(w));
  // The file is driven by index entries, so even a stored main topic is left out without one. The
  // width line has no line end of its own, because each topic's head begins with CR LF.
  EXPECT_EQ(WriteFile(), "!WIDTH 78");
}

TEST_F(TxtWriterTest, EmptyNameGivesNoIndexEvenForTheMainTopic) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  writer->SetMainTopic(2);
  w->WriteText("x");
  writer->CloseTopic(std::move(w));
  writer->IndexEntries->AddIndexEntry("", "", 2);
  // The blank after the number is written even though no name follows, and "!NOINDEX" takes the
  // place of the main topic's "!INDEX 1".
  EXPECT_EQ(WriteFile(), "!WIDTH 78\r\n" + kDashes + "\r\n!TOPIC 2 \r\n!NOINDEX\r\n" + kDashes + "\r\nx");
}

TEST_F(TxtWriterTest, LongTopicIsWrittenWhole) {
  std::string text;
  std::unique_ptr<TopicWriter> w = writer->NewTopic(5, nullptr);
  // Goes on past 65535 bytes, so a length cut to 16 bits would show. The numbered lines make a
  // missing or repeated stretch visible.
  for (int i = 0; text.size() < 70000; ++i) {
    std::string line = "line " + std::to_string(i) + " of a long topic";
    w->WriteLine(line);
    text += line + "\r\n";
  }
  writer->CloseTopic(std::move(w));
  writer->IndexEntries->AddIndexEntry("Long", "U", 5);
  EXPECT_EQ(writer->Topics.ItemAt(0)->Length, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(WriteFile(), "!WIDTH 78\r\n" + kDashes + "\r\n!TOPIC 5 Long\r\n" + kDashes + "\r\n" + text);
}

TEST_F(TxtWriterTest, ProgressCountsEveryEntryAndTheIndexIsBackInNameOrder) {
  // Closed in the order 3, 2, so that the file's topic order cannot come from the store.
  for (std::int32_t topic : {3, 2}) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, nullptr);
    w->WriteText("t");
    writer->CloseTopic(std::move(w));
  }
  IndexEntryList& index = *writer->IndexEntries;
  index.AddIndexEntry("B", "U", 2);
  index.AddIndexEntry("Never", "U", 9);  // a topic never stored: skipped
  index.AddIndexEntry("A", "U", 3);
  std::vector<std::int32_t> seen;
  run.progress = [&](std::int32_t done) { seen.push_back(done); };
  std::string file = WriteFile();
  // Progress is reported for each index entry, including the skipped one, so three entries give 0,
  // 1 and 2 although only two topics are written.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(file.find("Never"), std::string::npos);
  EXPECT_LT(file.find("!TOPIC 2 B"), file.find("!TOPIC 3 A"));
  // WriteFile sorts the index by topic for its own use and must put the name order back: "A" is
  // first again, though its topic number is higher than that of "B".
  EXPECT_EQ(index.SortMode, SortByName);
  EXPECT_EQ(index.NameOf(index.EntryAt(0)), "A");
}

// The file a small run gives: a contents topic with a link list under a
// heading, a unit topic with emphasis, an unwrapped block, a marked block and
// a link list, a type topic whose emphasis is still open when it is closed,
// and a topic without an index entry that the file leaves out.
TEST_F(TxtWriterTest, WritesTheLeafcompFile) {
  IndexEntryList& index = *writer->IndexEntries;
  // Opened first but closed last, with its index entry added last too. It still comes first in the
  // file because 2 is the lowest topic number.
  std::unique_ptr<TopicWriter> contents = writer->NewTopic(2, nullptr);
  writer->SetMainTopic(2);

  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  index.AddIndexEntry("Shapes", "Unit", 3);
  w->SetEmphasis(true);
  w->WriteText("unit ");
  w->WriteText("Shapes");
  w->EndEmphasis();
  // Ends the open line and adds an empty one, which gives the two CR LF after "unit Shapes".
  w->BreakParagraph();
  w->WriteText("Draws ");
  w->SetEmphasis(true);
  w->WriteText("simple");
  w->SetEmphasis(false);
  w->WriteLine(" shapes.");
  w->ToggleWrap();
  w->WriteLine("  x := 1;");
  w->ToggleWrap();
  w->ToggleMarked();
  w->WriteText("Note");
  w->ToggleMarked();
  // Ends the line that the marked block's closing byte left open.
  w->WriteLine("");
  w->WriteHeading("Types:");
  // The name already fills the width of 6, so a single blank follows the link. "Init" at the same
  // width gets three in the Markup test, two of them as padding.
  w->WriteLinkLine("TShape", 6, 4);
  // Adds no bytes here: the empty line after the list in the file is the CR LF that opens the next
  // topic's head.
  w->EndList();
  writer->CloseTopic(std::move(w));

  w = writer->NewTopic(4, nullptr);
  index.AddIndexEntry("TShape", "Shapes", 4);
  w->SetEmphasis(true);
  w->WriteText("type ");
  w->WriteLink("Shapes", 3);
  // The emphasis is left open, and CloseTopic adds the last byte 2 of the expected file, with no
  // line end after it.
  w->WriteText(".TShape = object");
  writer->CloseTopic(std::move(w));

  // Gets no index entry, so it counts among the four stored topics below but does not reach the
  // file.
  w = writer->NewTopic(5, nullptr);
  w->WriteLine("orphan");
  writer->CloseTopic(std::move(w));

  contents->WriteLine("Contents of SHAPES help file ");
  contents->WriteHeading("Units:");
  contents->WriteLinkLine("Shapes", 6, 3);
  contents->EndList();
  index.AddIndexEntry("Contents", "SHAPES.TXT", 2);
  writer->CloseTopic(std::move(contents));

  const std::string expected =
      "!WIDTH 78"
      "\r\n;------------------------------------------\r\n"
      "!TOPIC 2 Contents\r\n"
      "!INDEX 1\r\n"
      ";------------------------------------------\r\n"
      "Contents of SHAPES help file \r\n"
      "\r\n"
      "\x02Units:\r\n"
      "\x02\r\n"
      "\r\n"
      "\x04" "3\x05Shapes\x05 \r\n"
      "\r\n;------------------------------------------\r\n"
      "!TOPIC 3 Shapes\r\n"
      ";------------------------------------------\r\n"
      "\x02unit Shapes\x02\r\n"
      "\r\n"
      "Draws \x02simple\x02 shapes.\r\n"
      "!LINE\r\n"
      "!NOWRAP\r\n"
      "  x := 1;\r\n"
      "!LINE\r\n"
      "!WRAP\r\n"
      "\x03Note\x03\r\n"
      "\r\n"
      "\x02Types:\r\n"
      "\x02\r\n"
      "\r\n"
      "\x04" "4\x05TShape\x05 \r\n"
      "\r\n;------------------------------------------\r\n"
      "!TOPIC 4 TShape\r\n"
      ";------------------------------------------\r\n"
      "\x02type \x04" "3\x05Shapes\x05.TShape = object\x02";
  EXPECT_EQ(writer->TopicCount(), 4);
  EXPECT_EQ(WriteFile(), expected);
}

TEST(TxtHelpWriter, FullOutputIsReportedAsAWriteError) {
  TestRun run;
  std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  w->WriteText(std::string(300, 'x'));
  writer->CloseTopic(std::move(w));
  writer->IndexEntries->AddIndexEntry("Contents", "F", 2);
  // The 300 bytes of text cannot fit in 100, so the output fails while the file is being written.
  std::unique_ptr<MemoryStream> out = MemoryStream::Create(100);
  ASSERT_TRUE(out);
  EXPECT_EQ(writer->WriteFile(std::move(out)), 101);
  // The index is back in name order after a failed write too, so the writer's later lookups are
  // not affected by it.
  EXPECT_EQ(writer->IndexEntries->SortMode, SortByName);
}

TEST(TxtHelpWriter, CreateFailsWithoutStorageForTheStore) {
  TempStorageConfig config;
  // With EMS and XMS off and a temporary directory that does not exist, the store finds no place,
  // and Create must give null instead of a partly built writer.
  config.EmsInstalled = false;
  config.XmsInstalled = false;
  config.TempList = "/nonexistent-unitdocs-dir";
  TestRun run(config);
  EXPECT_FALSE(TxtHelpWriter::Create(run.Services()));
}

// A topic written a few bytes at a time whose buffer runs out of storage
// after its first page: the page that was stored is kept, the rest is lost,
// and the writer says so.
TEST(TxtHelpWriter, ATopicBufferThatFillsUpKeepsItsFirstPageAndReportsTheLoss) {
  TempStorageConfig config;
  config.MemoryBytes = 4096;  // one page of the topic's buffer
  TestRun run(config);
  std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  // Set only after Create, so the store was placed under the default order and just the topic's
  // buffer is bound to the single page of memory.
  run.storage.FastOrder = {StorageMemory, StorageNone, StorageNone, StorageNone};
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  ASSERT_TRUE(w);
  std::string written;
  // The tokens add up to 30 + 360 + 4500 = 4890 bytes, which is more than the page holds. Each has
  // its own number, so a misplaced one would show.
  for (int i = 0; i < 1000; ++i) {
    std::string token = std::to_string(i);
    token.insert(0, 1, 't');
    token += ' ';
    w->WriteText(token);
    written += token;
  }
  ASSERT_GT(written.size(), 4096u);
  // The loss is not known to the writer until the topic is closed. From then on TextLost is not 0,
  // and WriteFile returns it without writing a file.
  EXPECT_EQ(writer->TextLost(), 0);
  writer->CloseTopic(std::move(w));
  EXPECT_EQ(writer->TextLost(), 101);
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(2);
  ASSERT_TRUE(reader);
  EXPECT_EQ(BytesOf(*reader), written.substr(0, 4096));
}

// The writer of a closed topic serves the next one: whatever the topic before
// left open or in mid-line, the next topic stores the bytes that a new writer
// would, and its own topic number and symbol.
TEST(TxtHelpWriter, AKeptWriterStartsTheNextTopicAsANewOneWould) {
  // Each call depends on state that could leak from the topic before: the "!" needs a line start
  // to get its blank, and the emphasis byte appears only if the depth starts at 0.
  auto next = [](TopicWriter& w) {
    w.WriteText("!x");
    w.SetEmphasis(true);
    w.WriteLine("y");
    w.SetEmphasis(false);
    w.WriteLink("L", 5);
  };
  std::string expected;
  {
    // The reference bytes come from a writer that has had no topic before, in a run of its own.
    TestRun run;
    std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
    std::unique_ptr<TopicWriter> w = writer->NewTopic(9, nullptr);
    next(*w);
    writer->CloseTopic(std::move(w));
    expected = BytesOf(*writer->ReopenTopic(9));
  }
  EXPECT_EQ(expected, " !x\x02y\r\n\x02\x04" "5\x05L\x05");

  struct Before {
    const char* name;
    void (*write)(TopicWriter&);
    bool kept;  // a buffer whose bytes went on to its storage is not kept
  } befores[] = {
      {"nothing", [](TopicWriter&) {}, true},
      {"text in mid-line", [](TopicWriter& w) { w.WriteText("abc"); }, true},
      {"emphasis, marked and unwrapped blocks left open",
       [](TopicWriter& w) {
         w.SetEmphasis(true);
         // Leaves the depth at 2, so one closing step would not be enough to reset it.
         w.SetEmphasis(true);
         w.ToggleMarked();
         w.ToggleWrap();
         w.WriteText("x");
       },
       true},
      {"more text than the gathering buffer holds",
       [](TopicWriter& w) {
         // 300 lines of 22 bytes make 6600 bytes.
         for (int i = 0; i < 300; ++i) w.WriteLine("0123456789abcdefghij");
       },
       false},
  };
  // Never read; the array only supplies two different addresses.
  int symbols[2];
  auto* firstSymbol = reinterpret_cast<Symbol*>(&symbols[0]);
  auto* nextSymbol = reinterpret_cast<Symbol*>(&symbols[1]);
  for (const Before& before : befores) {
    TestRun run;
    std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
    std::unique_ptr<TopicWriter> w = writer->NewTopic(4, firstSymbol);
    before.write(*w);
    // Kept for comparing addresses only, since the object may be gone once its topic is closed.
    const TopicWriter* first = w.get();
    writer->CloseTopic(std::move(w));
    // Read before the next topic is written, so that the check at the end can tell whether reuse
    // changed bytes already stored.
    const std::string firstBytes = BytesOf(*writer->ReopenTopic(4));
    w = writer->NewTopic(9, nextSymbol);
    ASSERT_TRUE(w);
    // Nothing is checked in the other case: a new writer may happen to be allocated at the old
    // one's address.
    if (before.kept) {
      EXPECT_EQ(w.get(), first) << before.name;
    }
    EXPECT_EQ(w->Topic, 9);
    next(*w);
    writer->CloseTopic(std::move(w));
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(9)), expected) << before.name;
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(4)), firstBytes) << before.name;
    EXPECT_EQ(writer->Topics.Made(0)->Symbol, firstSymbol);
    EXPECT_EQ(writer->Topics.Made(1)->Symbol, nextSymbol);
  }
}

// With two topics open at once only one writer is kept; the other one's
// empty buffer serves the writer made next. Every topic keeps its own bytes.
TEST(TxtHelpWriter, TwoTopicsOpenAtOnceKeepTheirBytesAcrossReuse) {
  TestRun run;
  std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  for (int round = 0; round < 3; ++round) {
    const std::int32_t base = 10 * round;
    // Gives topics 1 and 2, then 11 and 12, then 21 and 22, so no two rounds share a number.
    std::unique_ptr<TopicWriter> a = writer->NewTopic(base + 1, nullptr);
    std::unique_ptr<TopicWriter> b = writer->NewTopic(base + 2, nullptr);
    ASSERT_TRUE(a && b);
    // From the second round on this buffer may have served before, and it must not bring old text
    // with it.
    EXPECT_EQ(b->Text->GetSize(), 0);
    a->WriteText("a" + std::to_string(round));
    b->WriteLine("!b" + std::to_string(round));
    writer->CloseTopic(std::move(a));
    writer->CloseTopic(std::move(b));
  }
  // Read back only after all rounds are over, so that a later round writing over an earlier one's
  // bytes would be found.
  for (int round = 0; round < 3; ++round) {
    const std::int32_t base = 10 * round;
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(base + 1)), "a" + std::to_string(round));
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(base + 2)), " !b" + std::to_string(round) + "\r\n");
  }
}

TEST(TxtHelpWriter, NewTopicFailsWithoutStorageForItsBuffer) {
  TestRun run;
  std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  // Set after Create, which needs storage itself; only the buffer for the new topic is refused.
  run.storage.FastOrder = {StorageNone, StorageNone, StorageNone, StorageNone};
  EXPECT_FALSE(writer->NewTopic(2, nullptr));
}

}  // namespace
// A record's offset comes from its group's first record and the lengths
// between, or from the last record that did not follow its predecessor.
TEST(TopicList, OffsetsFollowTheLengthsAndEveryBreak) {
  // Used without a writer or a store, so offsets can be chosen freely, with gaps and steps back
  // that do not follow from the lengths.
  TopicList list;
  std::vector<std::int64_t> offsets;
  std::int64_t at = 0;
  for (int i = 0; i < 300; ++i) {
    // Mostly one after another; now and then elsewhere in the store (also
    // at a group's first record, 128), and some empty topics.
    if (i == 3 || i == 64 + 5 || i == 128 || i == 200 || i == 201) at += 1000 + i;
    // A step backwards, so offsets need not rise from one record to the next.
    if (i == 250) at -= 500;
    TopicRecord* record = list.New(at);
    record->Topic = i;
    // Every seventh record is empty and the one after it starts at the same offset, barring a
    // jump. The others have 1 to 13 bytes; record 15, for example, has 3.
    record->Length = static_cast<std::uint32_t>(i % 7 == 0 ? 0 : i % 13 + 1);
    offsets.push_back(at);
    at += record->Length;
  }
  ASSERT_EQ(list.Count(), 300);
  // Checked once all 300 exist, so later records must not have disturbed the offsets of earlier
  // ones.
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    ASSERT_EQ(list.OffsetOf(i), offsets[i]) << i;
    // NumberOf must undo Made: a record's number is its place in the order of creation.
    ASSERT_EQ(list.NumberOf(list.Made(i)), i);
  }
}

}  // namespace unitdocs
