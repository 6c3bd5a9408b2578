/*
 * Drives the HDF writer and compares its output byte for byte. The tests write topics through the
 * writer that NewTopic hands out, then look either at the bytes of that one topic or, after
 * CloseTopic and an index entry, at the file that WriteFile puts together. A topic reaches the
 * file only when it is both stored and indexed, so the file tests do both steps or leave one out
 * on purpose. Links and entry names depend on SetMainTopic, which therefore comes before the first
 * link to the main topic.
 */
#include "writers/hdf/hdf_help_writer.h"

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

// The services must outlive the writer made from them: tests change progress and storage after
// Create and expect the writer to notice, so it works on these objects and not on copies.
struct TestRun {
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage{TempStorageConfig()};
  ProgressHook progress;
  WriterServices Services() { return WriterServices{names, random, storage, progress}; }
};

// Begins the file even when no entry follows. It ends with a line end, and Entry starts with
// another, which gives the blank line between them.
const std::string kHeader =
    "This help file produced by UNITDOCS\r\n"
    ".attrdefaults font 13 size 10\r\n"
    ".titledefaults font 13 size 12 bold on italic off align left\r\n";

/// The framing of one entry around the stored bytes of its topic.
std::string Entry(const std::string& name, const std::string& titleAndKeywords, const std::string& stored) {
  // The line end before .ENDPAR comes whether or not the stored bytes end their last line. "t"
  // gives "t" and then .ENDPAR, while a topic that ends with a link line gets a blank line in
  // between.
  return "\r\n;------------------------------------------\r\n\r\n.ENTRY " + name + "\r\n.TITLE " + titleAndKeywords +
         "\r\n.LIST alltopics\r\n.PAR\r\n" + stored + "\r\n.ENDPAR\r\n.END-ENTRY\r\n";
}

class HdfWriterTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use writer without a
  // check for null.
  void SetUp() override {
    writer = HdfHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
  }
  // The stream is handed over and is gone by the time the text is returned. A wrong status marks
  // the test as failed but still returns what was written, so the comparison shows it too.
  std::string WriteFile() {
    std::string file;
    EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    return file;
  }
  // Adds no index entry. Without a call of AddIndexEntry for the same number the topic stays out
  // of the file.
  void Store(std::int32_t topic, const char* text) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, nullptr);
    ASSERT_TRUE(w);
    w->WriteText(text);
    writer->CloseTopic(std::move(w));
  }

  // Declared before writer, so it is destroyed after it.
  TestRun run;
  std::unique_ptr<HdfHelpWriter> writer;
};

TEST_F(HdfWriterTest, MembersShareTopics) { EXPECT_TRUE(writer->MembersShareTopic); }

// Each case writes to a topic that is not closed, so the bytes are those of the topic alone,
// without the .ENTRY framing and its first .PAR.
TEST_F(HdfWriterTest, Markup) {
  struct Case {
    const char* name;
    void (*write)(TopicWriter&);
    std::string bytes;
  } cases[] = {
      {"plain lines open no paragraph",
       [](TopicWriter& w) {
         // Empty text leaves the topic at its start. The first paragraph is opened by the framing
         // of the entry, so "one" needs no .PAR of its own.
         w.WriteText("");
         w.WriteLine("one");
         w.WriteText("two");
       },
       "one\r\ntwo"},
      {"emphasis in mid-line ends the line and opens a bold paragraph",
       [](TopicWriter& w) {
         // A directive has to start its line, hence the line end after "a ". A case that begins
         // with a toggle shows no such line end, because it is at a line start already.
         w.WriteText("a ");
         w.SetEmphasis(true);
         w.WriteText("b");
       },
       "a \r\n.ENDPAR\r\n.PAR BOLD ON\r\nb"},
      {"emphasis and marking together",
       [](TopicWriter& w) {
         // Emphasis is a count: two calls with true and one with false leave it at 1, so "y" is
         // still bold. It gets a new paragraph all the same, since the change itself makes one
         // due.
         w.ToggleMarked();
         w.SetEmphasis(true);
         w.SetEmphasis(true);
         w.WriteText("x");
         w.SetEmphasis(false);
         w.WriteText("y");
       },
       ".ENDPAR\r\n.PAR BOLD ON FONT 8\r\nx\r\n.ENDPAR\r\n.PAR BOLD ON FONT 8\r\ny"},
      {"marked block", [](TopicWriter& w) {
         w.ToggleMarked();
         w.WriteText("note");
         w.ToggleMarked();
         w.WriteText("after");
       },
       ".ENDPAR\r\n.PAR FONT 8\r\nnote\r\n.ENDPAR\r\n.PAR\r\nafter"},
      {"empty text opens no pending paragraph",
       [](TopicWriter& w) {
         // The change of emphasis only makes a paragraph due. A topic that ends here holds no
         // empty bold paragraph.
         w.SetEmphasis(true);
         w.WriteText("");
       },
       ""},
      {"every unwrapped line stands alone",
       [](TopicWriter& w) {
         // The paragraph due after the last line is never opened, as no text follows, so the bytes
         // end with "b;" and its line end.
         w.ToggleWrap();
         w.WriteLine("  a;");
         w.WriteLine("  b;");
       },
       ".ENDPAR\r\n.PAR\r\n  a;\r\n.ENDPAR\r\n.PAR\r\n  b;\r\n"},
      {"an empty line at a line start ends the paragraph",
       [](TopicWriter& w) {
         // The empty line itself is written before the new paragraph becomes due, so the blank
         // line belongs to the paragraph it ends.
         w.WriteLine("one");
         w.WriteLine("");
         w.WriteText("two");
       },
       "one\r\n\r\n.ENDPAR\r\n.PAR\r\ntwo"},
      {"paragraph break in mid-line",
       [](TopicWriter& w) {
         // Two pairs of .ENDPAR and .PAR: the break opens the first at once and "two" opens the
         // second, which leaves an empty paragraph between the texts.
         w.WriteText("one");
         w.BreakParagraph();
         w.WriteText("two");
       },
       "one\r\n.ENDPAR\r\n.PAR\r\n.ENDPAR\r\n.PAR\r\ntwo"},
      {"link", [](TopicWriter& w) { w.WriteLink("Draw", 305); }, "~Draw~topic_305~"},
      {"link to the main topic", [](TopicWriter& w) { w.WriteLink("Help", 2); }, "~Help~overview~"},
      // Up to 64 bytes of text the link is put together in one piece.
      {"links of every length",
       [](TopicWriter& w) {
         // Lengths 0 and 64 are the ends of the short path and 66 is past it. The numbers are the
         // extremes of int32; the longest name, "topic_-2147483648", has 17 bytes and fits the 20
         // of kTopicNameSize. The lowest number is written as a difference because 2147483648 does
         // not fit an int.
         w.WriteLink("", 7);
         w.WriteLink(std::string(64, 'a'), 2147483647);
         w.WriteLink(std::string(65, 'b') + "~", -2147483647 - 1);
       },
       "~~topic_7~~" + std::string(64, 'a') + "~topic_2147483647~~" + std::string(65, 'b') +
           "?~topic_-2147483648~"},
      {"heading, then a list of one link per line",
       [](TopicWriter& w) {
         // The heading has an empty paragraph on either side. Each link line then opens its own
         // paragraph, and EndList makes one due for "after", so that it does not join the list.
         w.WriteHeading("Types:");
         w.WriteLinkLine("TShape", 12, 4);
         w.WriteLinkLine("TCircle", 12, 5);
         w.EndList();
         w.WriteText("after");
       },
       ".ENDPAR\r\n.PAR\r\n"
       ".ENDPAR\r\n.PAR BOLD ON\r\nTypes:\r\n"
       ".ENDPAR\r\n.PAR\r\n"
       ".ENDPAR\r\n.PAR\r\n~TShape~topic_4~\r\n"
       ".ENDPAR\r\n.PAR\r\n~TCircle~topic_5~\r\n"
       ".ENDPAR\r\n.PAR\r\nafter"},
      // Source text never writes markup.
      {"control bytes and tildes of text and of a link's text are stand-ins",
       [](TopicWriter& w) {
         // The length 6 is needed because the text holds a zero byte, where a plain literal would
         // end. The tab passes unchanged; the tilde and the control bytes each become one "?", so
         // the length stays the same.
         w.WriteText(std::string("a~\x01\0\tb", 6));
         w.WriteLink("~x\x7F", 4);
       },
       "a???\tb~?x?~topic_4~"},
      {"a directive or a comment line that text would start gets a blank",
       [](TopicWriter& w) {
         // Only the first byte of a line matters: the last "." follows ";c" on the same line and
         // gets no blank.
         w.WriteLine(".END-ENTRY");
         w.WriteText(";c");
         w.WriteText(".");
       },
       " .END-ENTRY\r\n ;c."},
  };
  writer->SetMainTopic(2);
  for (const Case& c : cases) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
    ASSERT_TRUE(w);
    c.write(*w);
    EXPECT_EQ(BytesOf(*w), c.bytes) << c.name;
  }
}

// The heading switches NoWrap on instead of flipping it, which would have turned it off here.
// EndList then switches it off for the outer block as well.
TEST_F(HdfWriterTest, HeadingInsideAnUnwrappedBlockLeavesItUnwrapped) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  w->ToggleWrap();
  w->WriteHeading("Fields:");
  EXPECT_TRUE(w->NoWrap);
  w->EndList();
  EXPECT_FALSE(w->NoWrap);
}

TEST_F(HdfWriterTest, LinksNameTheMainTopicSetAfterItsWriterWasOpened) {
  // The driver opens the contents topic before it makes it the main topic.
  std::unique_ptr<TopicWriter> contents = writer->NewTopic(2, nullptr);
  // Had the name been settled in NewTopic, the link would read "topic_2".
  writer->SetMainTopic(2);
  contents->WriteLink("Contents", 2);
  EXPECT_EQ(BytesOf(*contents), "~Contents~overview~");
}

TEST_F(HdfWriterTest, ClosingClosesMarkupButOpensNoPendingParagraph) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  w->SetEmphasis(true);
  w->WriteText("a");
  // Both toggles make a paragraph due, and closing has to end them and the emphasis without
  // writing, so the stored bytes stop at "a".
  w->ToggleMarked();
  w->ToggleWrap();
  writer->CloseTopic(std::move(w));
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(3);
  ASSERT_TRUE(reader);
  EXPECT_EQ(BytesOf(*reader), ".ENDPAR\r\n.PAR BOLD ON\r\na");
}

// The writer of a closed topic serves the next one: a paragraph that the
// topic before left pending, or the unwrapped list after its heading, is
// not the next topic's.
TEST(HdfHelpWriter, AKeptWriterStartsTheNextTopicAsANewOneWould) {
  // Each call shows a different leftover: a due paragraph would put .ENDPAR before "x", a
  // forgotten open line would put a blank before ".y", and an unwrapped block would open a
  // paragraph before "z".
  auto next = [](TopicWriter& w) {
    w.WriteText("x");
    w.WriteLine(".y");
    w.WriteText("z");
  };
  std::string expected;
  {
    TestRun run;
    std::unique_ptr<HdfHelpWriter> writer = HdfHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
    std::unique_ptr<TopicWriter> w = writer->NewTopic(9, nullptr);
    next(*w);
    writer->CloseTopic(std::move(w));
    expected = BytesOf(*writer->ReopenTopic(9));
  }
  // Pins the bytes themselves; otherwise a fault shared by new and kept writers would go
  // unnoticed.
  EXPECT_EQ(expected, "x.y\r\nz");

  struct Before {
    const char* name;
    void (*write)(TopicWriter&);
  } befores[] = {
      {"a pending paragraph", [](TopicWriter& w) {
         w.WriteText("a");
         w.BreakParagraph();
       }},
      {"the list after a heading", [](TopicWriter& w) { w.WriteHeading("Fields:"); }},
      {"an emphasis", [](TopicWriter& w) { w.SetEmphasis(true); }},
  };
  for (const Before& before : befores) {
    TestRun run;
    std::unique_ptr<HdfHelpWriter> writer = HdfHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
    std::unique_ptr<TopicWriter> w = writer->NewTopic(4, nullptr);
    before.write(*w);
    const TopicWriter* first = w.get();
    writer->CloseTopic(std::move(w));
    w = writer->NewTopic(9, nullptr);
    ASSERT_TRUE(w);
    // Makes sure the same object is in use again. With a fresh one the comparison below would
    // prove nothing about leftovers.
    EXPECT_EQ(w.get(), first) << before.name;
    next(*w);
    writer->CloseTopic(std::move(w));
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(9)), expected) << before.name;
  }
}

// The qualifier is joined with a dot, but exactly "Unit" is joined with a blank, and case counts:
// "UNIT" is an ordinary qualifier. An empty one leaves no dot behind. Topic 2 loses its qualifier
// although no main topic is set, which is why its entry name is still "topic_2".
TEST(HdfHelpWriter, Titles) {
  struct Case {
    const char* name;
    const char* qualifier;
    std::int32_t topic;
    const char* title;
  } cases[] = {
      {"WriteHelp", "HELPUNIT", 17, "HELPUNIT.WriteHelp"},
      {"HelpUnit", "Unit", 17, "Unit HelpUnit"},
      {"HelpUnit", "UNIT", 17, "UNIT.HelpUnit"},
      {"Free", "", 17, "Free"},
      {"Contents", "HELP.HDF", 2, "Contents"},
  };
  for (const Case& c : cases) {
    TestRun run;
    std::unique_ptr<HdfHelpWriter> writer = HdfHelpWriter::Create(run.Services());
    ASSERT_TRUE(writer);
    std::unique_ptr<TopicWriter> w = writer->NewTopic(c.topic, nullptr);
    w->WriteText("t");
    writer->CloseTopic(std::move(w));
    writer->IndexEntries->AddIndexEntry(c.name, c.qualifier, c.topic);
    std::string file;
    ASSERT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    std::string name = c.topic == 2 ? "topic_2" : "topic_17";
    EXPECT_EQ(file, kHeader + Entry(name, c.title, "t")) << c.name << " / " << c.qualifier;
  }
}

TEST_F(HdfWriterTest, EntriesNeverStoredAreSkippedAndTheIndexIsBackInNameOrder) {
  Store(3, "three");
  IndexEntryList& index = *writer->IndexEntries;
  index.AddIndexEntry("Never", "U", 9);
  index.AddIndexEntry("Alpha", "U", 3);
  index.AddIndexEntry("Again", "U", 9);
  std::vector<std::int32_t> seen;
  // Set after Create, yet called by the writer.
  run.progress = [&](std::int32_t done) { seen.push_back(done); };
  EXPECT_EQ(WriteFile(), kHeader + Entry("topic_3", "U.Alpha", "three"));
  // The count is of topics written. Topic 3 makes it 1, and the two entries of topic 9, which was
  // never stored, each report the same 1 again.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 1, 1}));
  // Writing needs the entries in topic order; later users expect them by name, so "Again" comes
  // before "Alpha" and "Never".
  EXPECT_EQ(index.SortMode, SortByName);
  EXPECT_EQ(index.NameOf(index.EntryAt(0)), "Again");
}

// The file a small run gives: the contents topic with a heading and a link
// list, a unit topic with emphasis, an unwrapped block, a marked block and a
// list, a type topic with a second index word and a link to the contents,
// a topic without an index entry and an index entry without a topic, both
// left out.
TEST_F(HdfWriterTest, WritesTheHdfFile) {
  IndexEntryList& index = *writer->IndexEntries;
  // Stays open while topics 3 and 4 are written and closed, so two topic writers are in use at
  // once. It is stored last but comes first in the file, which goes by topic number.
  std::unique_ptr<TopicWriter> contents = writer->NewTopic(2, nullptr);
  writer->SetMainTopic(2);

  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  index.AddIndexEntry("Shapes", "Unit", 3);
  w->SetEmphasis(true);
  w->WriteText("unit ");
  w->WriteText("Shapes");
  w->EndEmphasis();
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
  // Comes at a line start, so it opens the plain paragraph due after the marked block, writes a
  // blank line and makes the next one due, which the heading then uses.
  w->WriteLine("");
  w->WriteHeading("Types:");
  w->WriteLinkLine("TShape", 6, 4);
  w->EndList();
  writer->CloseTopic(std::move(w));

  w = writer->NewTopic(4, nullptr);
  index.AddIndexEntry("TShape", "Shapes", 4);
  w->SetEmphasis(true);
  w->WriteText("type ");
  w->WriteLink("Shapes", 3);
  // The dot follows the link on the same line, so it gets no blank in front.
  w->WriteText(".TShape = object");
  w->EndEmphasis();
  w->BreakParagraph();
  w->WriteLink("Help", 2);
  writer->CloseTopic(std::move(w));

  Store(5, "orphan");
  index.AddIndexEntry("Never", "Shapes", 9);

  contents->WriteLine("Contents of SHAPES help file ");
  contents->WriteHeading("Units:");
  contents->WriteLinkLine("Shapes", 6, 3);
  contents->EndList();
  index.AddIndexEntry("Contents", "SHAPES.HDF", 2);
  writer->CloseTopic(std::move(contents));
  // A second name for topic 4 becomes its .KEYWORDS line, without the qualifier. "TShape" keeps
  // the title because it was added first, although "TFigure" comes before it by name.
  index.AddIndexEntry("TFigure", "Shapes", 4);

  // Spelled out without kHeader and Entry, so that a mistake in those helpers cannot hide here.
  const std::string expected =
      "This help file produced by UNITDOCS\r\n"
      ".attrdefaults font 13 size 10\r\n"
      ".titledefaults font 13 size 12 bold on italic off align left\r\n"
      "\r\n"
      ";------------------------------------------\r\n"
      "\r\n"
      ".ENTRY overview\r\n"
      ".TITLE Contents\r\n"
      ".LIST alltopics\r\n"
      ".PAR\r\n"
      "Contents of SHAPES help file \r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR BOLD ON\r\n"
      "Units:\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "~Shapes~topic_3~\r\n"
      "\r\n"
      ".ENDPAR\r\n"
      ".END-ENTRY\r\n"
      "\r\n"
      ";------------------------------------------\r\n"
      "\r\n"
      ".ENTRY topic_3\r\n"
      ".TITLE Unit Shapes\r\n"
      ".LIST alltopics\r\n"
      ".PAR\r\n"
      ".ENDPAR\r\n.PAR BOLD ON\r\n"
      "unit Shapes\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "Draws \r\n"
      ".ENDPAR\r\n.PAR BOLD ON\r\n"
      "simple\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      " shapes.\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "  x := 1;\r\n"
      ".ENDPAR\r\n.PAR FONT 8\r\n"
      "Note\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR BOLD ON\r\n"
      "Types:\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "~TShape~topic_4~\r\n"
      "\r\n"
      ".ENDPAR\r\n"
      ".END-ENTRY\r\n"
      "\r\n"
      ";------------------------------------------\r\n"
      "\r\n"
      ".ENTRY topic_4\r\n"
      ".TITLE Shapes.TShape\r\n"
      ".KEYWORDS TFigure\r\n"
      ".LIST alltopics\r\n"
      ".PAR\r\n"
      ".ENDPAR\r\n.PAR BOLD ON\r\n"
      "type ~Shapes~topic_3~.TShape = object\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      ".ENDPAR\r\n.PAR\r\n"
      "~Help~overview~\r\n"
      ".ENDPAR\r\n"
      ".END-ENTRY\r\n";
  std::vector<std::int32_t> seen;
  run.progress = [&](std::int32_t done) { seen.push_back(done); };
  // Counts the stored topics 2, 3, 4 and 5, with the orphan that gets no entry in the file.
  EXPECT_EQ(writer->TopicCount(), 4);
  EXPECT_EQ(WriteFile(), expected);
  // Topics 2, 3 and 4 raise the count to 3; the second name of topic 4 makes no call of its own,
  // and topic 9 repeats the 3.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 3}));
}

TEST(HdfHelpWriter, FullOutputIsReportedAsAWriteError) {
  TestRun run;
  std::unique_ptr<HdfHelpWriter> writer = HdfHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  w->WriteText(std::string(300, 'x'));
  writer->CloseTopic(std::move(w));
  writer->IndexEntries->AddIndexEntry("Contents", "F", 2);
  // The three header lines alone take 130 bytes, so 100 bytes are full before the first entry.
  std::unique_ptr<MemoryStream> out = MemoryStream::Create(100);
  ASSERT_TRUE(out);
  EXPECT_EQ(writer->WriteFile(std::move(out)), 101);
  // The index goes back to name order after a failed write too.
  EXPECT_EQ(writer->IndexEntries->SortMode, SortByName);
}

TEST(HdfHelpWriter, NewTopicFailsWithoutStorageForItsBuffer) {
  TestRun run;
  std::unique_ptr<HdfHelpWriter> writer = HdfHelpWriter::Create(run.Services());
  ASSERT_TRUE(writer);
  // Taken away only after Create, which needs storage itself, so the failure is that of the
  // topic's buffer.
  run.storage.FastOrder = {StorageNone, StorageNone, StorageNone, StorageNone};
  EXPECT_FALSE(writer->NewTopic(2, nullptr));
}

}  // namespace
}  // namespace unitdocs
