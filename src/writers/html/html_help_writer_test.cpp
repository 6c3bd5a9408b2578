/*
 * Checks the HTML help writer by comparing exact bytes, first of single stored topics and then of
 * the finished page, and also tests the text buffer PageText on its own. Each fixture test starts
 * with a new writer and symbol table. A topic is opened with NewTopic, written to and handed back
 * through CloseTopic. Stored markup holds a link as a bare topic number, because anchors are
 * settled only when anchors are requested or WriteFile assembles the page. Index entries are added
 * separately, so a topic can exist without one.
 */
#include "writers/html/html_help_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "symbols/symbol_table.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace {

class HtmlWriterTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so tests may use writer
  // without checking it. The pushed scope stays open, so units that a test declares land in the
  // unit list, which itself is no part of any expected anchor.
  void SetUp() override {
    writer = HtmlHelpWriter::Create(run.Services(), std::make_unique<Utf8Converter>(CodePage437));
    ASSERT_TRUE(writer);
    unitList = symbols.NewSymbol("Unit list", KindNamespace);
    symbols.PushScope(unitList);
  }
  std::string WriteFile() {
    std::string file;
    EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    return file;
  }
  /// The bytes stored for a topic written by write and closed.
  template <typename Write>
  std::string Stored(std::int32_t topic, Write write) {
    // No symbol and no index entry are given, so the bytes depend on the write calls alone.
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, nullptr);
    EXPECT_TRUE(w);
    if (!w) return "";
    write(*w);
    writer->CloseTopic(std::move(w));
    std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(topic);
    // The marker differs from an empty string, so a topic that is missing from the store cannot
    // pass for one stored with no bytes, which one Markup case expects.
    return reader ? BytesOf(*reader) : "(not stored)";
  }
  Symbol* Declare(const char* name, std::uint8_t kind, std::int32_t topic) {
    Symbol* symbol = symbols.Declare(name, kind);
    symbol->Topic = topic;
    return symbol;
  }
  // A null symbol or name leaves the topic without a symbol or an index entry, and link 0 writes
  // no link. The function returns void because ASSERT_TRUE needs that.
  void Store(std::int32_t topic, Symbol* symbol, const char* name, const char* qualifier, const char* text,
             std::int32_t link = 0) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, symbol);
    ASSERT_TRUE(w);
    w->WriteText(text);
    if (link != 0) w->WriteLink("L", link);
    writer->CloseTopic(std::move(w));
    if (name != nullptr) writer->IndexEntries->AddIndexEntry(name, qualifier, topic);
  }

  TestRun run;
  TopicCounter topics;
  // Built from run.names and topics, so both must be declared above it. Members are destroyed in
  // reverse order, so writer, declared last, goes while the run it was created from still exists.
  SymbolTable symbols{run.names, topics};
  Symbol* unitList = nullptr;
  std::unique_ptr<HtmlHelpWriter> writer;
};

TEST_F(HtmlWriterTest, MembersShareTopics) { EXPECT_TRUE(writer->MembersShareTopic); }

TEST_F(HtmlWriterTest, Markup) {
  using W = TopicWriter&;
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*write)(TopicWriter&);
    // A link is expected as its topic number between two \x01 bytes. The literals are split after
    // \x01 because a hex escape takes in every hex digit that follows: "\x013" would be the single
    // byte 0x13.
    std::string bytes;
  } cases[] = {
      {"wrapped lines form a paragraph", [](W w) { w.WriteLine("one"); w.WriteText("two"); },
       "<p>one\r\ntwo</p>\r\n"},
      {"an empty line at a line start ends the paragraph",
       [](W w) { w.WriteLine("one"); w.WriteLine(""); w.WriteText("two"); },
       "<p>one\r\n</p>\r\n<p>two</p>\r\n"},
      {"a paragraph that opens emphasised is a declaration",
       [](W w) {
         w.SetEmphasis(true);
         w.WriteText("Const ");
         w.WriteLink("U", 3);
         w.WriteLine(".X = 1;");
         // The line end before this has already closed the bold, so no second </b> may appear.
         w.EndEmphasis();
         w.BreakParagraph();
         w.WriteLine("Help.");
       },
       "<pre class=\"decl\"><b>Const <a href=\"#\x01" "3\x01\">U</a>.X = 1;</b>\r\n</pre>\r\n<p>Help.\r\n</p>\r\n"},
      {"bold closes at each line of a declaration",
       [](W w) { w.SetEmphasis(true); w.WriteLine("procedure P(A,"); w.WriteText("  B);"); },
       "<pre class=\"decl\"><b>procedure P(A,</b>\r\n<b>  B);</b></pre>\r\n"},
      {"the next name of a list keeps its indentation",
       [](W w) {
         w.SetEmphasis(true);
         w.WriteText("a, ");
         w.SetEmphasis(false);
         w.BreakParagraph();
         // Blanks at the start of a paragraph are held until the next text shows its kind.
         // Emphasis follows here, so they become the indentation of a declaration; in the next
         // case plain text follows and they vanish.
         w.WriteText("   ");
         w.SetEmphasis(true);
         w.WriteText("b;");
       },
       "<pre class=\"decl\"><b>a, </b></pre>\r\n<pre class=\"decl\">   <b>b;</b></pre>\r\n"},
      {"blanks before wrapped text are dropped", [](W w) { w.WriteText("  "); w.WriteText("x"); },
       "<p>x</p>\r\n"},
      {"emphasis inside a paragraph", [](W w) {
         w.WriteText("a ");
         w.SetEmphasis(true);
         // Emphasis that is already on opens no second <b>, so a single EndEmphasis closes it.
         w.SetEmphasis(true);
         w.WriteText("b");
         w.EndEmphasis();
         w.WriteText(" c");
       },
       "<p>a <b>b</b> c</p>\r\n"},
      {"unwrapped lines as written, empty ones kept",
       [](W w) {
         w.ToggleWrap();
         w.WriteLine("  a := 1;");
         w.WriteLine("");
         w.WriteLine("b");
         w.ToggleWrap();
         w.WriteText("after");
       },
       "<pre>  a := 1;\r\n\r\nb\r\n</pre>\r\n<p>after</p>\r\n"},
      {"marked block", [](W w) { w.ToggleMarked(); w.WriteLine("note"); w.ToggleMarked(); },
       "<div class=\"marked\">\r\n<p>note\r\n</p>\r\n</div>\r\n"},
      {"heading, then a list of a line per entry",
       [](W w) {
         w.WriteText("x");
         w.WriteHeading(" See also:");
         // The number after the text is a column width, and one more blank follows it. With width
         // 4, "Draw" gets 4 - 4 + 1 = 1 blank and "Hi" gets 4 - 2 + 1 = 3, placed after the
         // closing tag so that they are not part of the link.
         w.WriteLinkLine("Draw", 4, 7);
         w.WriteLinkLine("Hi", 4, 8);
         w.EndList();
         w.WriteText("y");
       },
       "<p>x</p>\r\n<h3> See also:</h3>\r\n<pre class=\"list\"><a href=\"#\x01" "7\x01\">Draw</a> \r\n"
       "<a href=\"#\x01" "8\x01\">Hi</a>   \r\n</pre>\r\n<p>y</p>\r\n"},
      {"open markup is closed with the topic",
       [](W w) { w.ToggleMarked(); w.ToggleWrap(); w.SetEmphasis(true); w.WriteText("x"); },
       "<div class=\"marked\">\r\n<pre><b>x</b></pre>\r\n</div>\r\n"},
      {"source text and link text are escaped",
       [](W w) {
         // Besides the HTML characters, the control byte 0x04 must not be stored raw: it becomes
         // U+2404, its visible symbol, which is E2 90 84 in UTF-8.
         w.WriteText("a<b & \"c\"\x04");
         w.WriteLink("<x>", 4);
         w.WriteHeading("<h>");
       },
       "<p>a&lt;b &amp; &quot;c&quot;\xE2\x90\x84<a href=\"#\x01" "4\x01\">&lt;x&gt;</a></p>\r\n<h3>&lt;h&gt;</h3>\r\n"},
      {"code page 437 text in UTF-8", [](W w) { w.WriteText("\x8E" "1\xE1"); w.WriteLink("\x84", 3); },
       "<p>\xC3\x84" "1\xC3\x9F<a href=\"#\x01" "3\x01\">\xC3\xA4</a></p>\r\n"},
      {"nothing written stores nothing", [](W w) { w.WriteText(""); w.SetEmphasis(true); }, ""},
  };
  // Each case gets a topic number of its own, from 11 on, so none can read back the bytes of
  // another.
  std::int32_t topic = 10;
  for (const Case& c : cases) EXPECT_EQ(Stored(++topic, c.write), c.bytes) << c.name;
}

// The writer of a closed topic serves the next one: whatever the topic before
// left open, the next topic stores the bytes that a new writer would, under
// its own topic number.
TEST_F(HtmlWriterTest, AKeptWriterStartsTheNextTopicAsANewOneWould) {
  // Starts with blanks and then emphasis, so blanks, a paragraph or a list left over from the
  // topic before would change the first bytes.
  auto next = [](TopicWriter& w) {
    w.WriteText("  ");
    w.SetEmphasis(true);
    w.WriteLine("X: Integer;");
    w.SetEmphasis(false);
    w.WriteText("a<b");
    w.WriteLink("L", 5);
  };
  // The first topic of this test, so no earlier topic can have influenced the bytes that the loop
  // compares against.
  const std::string expected = Stored(9, next);
  EXPECT_EQ(expected, "<pre class=\"decl\">  <b>X: Integer;</b>\r\n</pre>\r\n<p>a&lt;b<a href=\"#\x01" "5\x01\">L</a></p>\r\n");

  struct Before {
    const char* name;
    void (*write)(TopicWriter&);
  } befores[] = {
      {"nothing", [](TopicWriter&) {}},
      {"blanks held for a declaration", [](TopicWriter& w) { w.WriteText("    "); }},
      {"a list after a heading, emphasis, marked and unwrapped blocks left open",
       [](TopicWriter& w) {
         w.SetEmphasis(true);
         w.WriteHeading("Methods:");
         w.ToggleMarked();
         w.ToggleWrap();
         w.WriteText("x");
       }},
      {"a paragraph that has ended", [](TopicWriter& w) { w.WriteLine("p"); w.BreakParagraph(); }},
  };
  std::int32_t topic = 10;
  for (const Before& before : befores) {
    // The result is dropped: only the state this topic leaves behind matters. Topics go in pairs,
    // 10 and 11, then 12 and 13, and so on.
    Stored(topic++, before.write);
    EXPECT_EQ(Stored(topic++, next), expected) << before.name;
  }
}

TEST_F(HtmlWriterTest, AnchorsFromQualifiedNames) {
  Symbol* unit = Declare("Shapes", KindUnit, 3);
  symbols.PushScope(unit);
  Symbol* shape = Declare("TShape", KindObject, 4);
  Symbol* notes = Declare("A b", KindTopic, 6);
  symbols.PushScope(shape);
  Symbol* draw = Declare("Draw", KindRoutine, 5);
  symbols.PopScope();
  // Its name within the unit spells the same qualified name as the method Draw of TShape, which
  // forces a clash.
  Symbol* clash = Declare("TShape.Draw", KindTopic, 7);
  Symbol* again = Declare("TShape.Draw~2", KindTopic, 9);  // "~" is written as -7E
  symbols.PopScope();
  writer->SetMainTopic(2);
  // Has no symbol, so its anchor comes from the name of its index entry. It is the third claim to
  // the same anchor: suffixes go by topic number, 5, 7, 8, and not by closing order.
  Store(8, nullptr, "Shapes.TShape.Draw", "Unit", "");  // closed first, numbered last
  Store(2, nullptr, "Contents", "SHAPES.HTML", "");
  Store(3, nullptr, "Shapes", "Unit", "");
  Store(4, shape, "TShape", "Shapes", "");
  Store(5, draw, "Draw", "TShape", "");
  Store(6, notes, "A b", "Shapes", "");
  Store(9, again, "TShape.Draw~2", "Shapes", "");
  Store(7, clash, "TShape.Draw", "Shapes", "");
  // With neither symbol nor index entry, only the topic number is left to make an anchor from.
  Store(10, nullptr, nullptr, nullptr, "");

  std::vector<std::string> anchors = writer->TopicAnchors();
  // The list is indexed by topic number, so the highest topic, 10, gives 11 slots, and unused ones
  // such as 1 stay empty. The check is fatal because the lines below index into the list.
  ASSERT_EQ(anchors.size(), 11u);
  EXPECT_EQ(anchors[2], "Contents");
  EXPECT_EQ(anchors[3], "Shapes");
  EXPECT_EQ(anchors[4], "Shapes.TShape");
  EXPECT_EQ(anchors[5], "Shapes.TShape.Draw");
  // A character not allowed as it stands becomes "-" and its hex code: the blank, 0x20, gives
  // "-20".
  EXPECT_EQ(anchors[6], "Shapes.A-20b");
  EXPECT_EQ(anchors[7], "Shapes.TShape.Draw~2");  // taken by the method
  EXPECT_EQ(anchors[8], "Shapes.TShape.Draw~3");
  EXPECT_EQ(anchors[10], "topic10");
  EXPECT_EQ(anchors[9], "Shapes.TShape.Draw-7E2");
  EXPECT_EQ(anchors[1], "");
}

TEST_F(HtmlWriterTest, PageHoldsIndexAndTopicsWithLinksResolved) {
  Symbol* unit = Declare("Shapes", KindUnit, 3);
  symbols.PushScope(unit);
  Symbol* limit = Declare("Limit", KindConst, 4);
  symbols.PopScope();
  writer->SetMainTopic(2);
  // Topics are stored as 4, 3, 2, yet the page must show them as 2, 3, 4.
  Store(4, limit, "Limit", "Shapes", "Max", 3);
  Store(3, nullptr, "Shapes", "Unit", "Unit", 99);  // 99 was never stored
  Store(2, nullptr, "Contents", "OUT/SHAPES.HTML", "", 3);
  // A second entry for topic 4, which must lead to the same anchor as Limit.
  writer->IndexEntries->AddIndexEntry("one<two\x8E>", "Shapes", 4);  // an enumerated value
  writer->IndexEntries->AddIndexEntry("Lost", "Shapes", 12);     // no topic stored

  const std::string page = WriteFile();
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  // The title drops the directory that the index entry keeps.
  EXPECT_NE(page.find("<title>SHAPES.HTML</title>"), std::string::npos);
  // Entries are sorted without regard to case: "one" stands before "Shapes", although a lower-case
  // "o" follows "S" in byte order. "Lost" is left out.
  const std::string index =
      "<div id=\"entries\">\r\n<ul>\r\n"
      "<li><a href=\"#Contents\">Contents</a> <i>OUT/SHAPES.HTML</i></li>\r\n"
      "<li><a href=\"#Shapes.Limit\">Limit</a> <i>Shapes</i></li>\r\n"
      "<li><a href=\"#Shapes.Limit\">one&lt;two\xC3\x84&gt;</a> <i>Shapes</i></li>\r\n"
      "<li><a href=\"#Shapes\">Shapes</a> <i>Unit</i></li>\r\n"
      "</ul>\r\n</div>\r\n";
  EXPECT_NE(page.find(index), std::string::npos) << page;
  // The link to topic 99 keeps its text but loses its href.
  const std::string topics =
      "<main>\r\n"
      "<section id=\"Contents\">\r\n<p><a href=\"#Shapes\">L</a></p>\r\n</section>\r\n"
      "<section id=\"Shapes\">\r\n<p>Unit<a>L</a></p>\r\n</section>\r\n"
      "<section id=\"Shapes.Limit\">\r\n<p>Max<a href=\"#Shapes\">L</a></p>\r\n</section>\r\n"
      "</main>\r\n";
  EXPECT_NE(page.find(topics), std::string::npos) << page;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
}

// The topics are read back from the store many at a time: texts longer than
// such a read and many shorter ones, stored out of topic order, each with a
// link to the next topic.
TEST_F(HtmlWriterTest, LongAndManyTopicsComeBackWhole) {
  // Topics divisible by 7 get 40000 bytes, the others 2000 plus their number. Topic 3 is 2003
  // times "d" and topic 35 is 40000 times "j", so neighbours differ in letter as well as length.
  auto textOf = [](std::int32_t topic) {
    return std::string(topic % 7 == 0 ? 40000 : 2000 + topic, static_cast<char>('a' + topic % 26));
  };
  std::vector<std::int32_t> order;
  for (std::int32_t topic = 40; topic >= 30; --topic) order.push_back(topic);
  for (std::int32_t topic = 3; topic < 30; ++topic) order.push_back(topic);
  for (std::int32_t topic : order) Store(topic, nullptr, nullptr, nullptr, textOf(topic).c_str(), topic + 1);

  const std::string page = WriteFile();
  std::string topics = "<main>\r\n";
  for (std::int32_t topic = 3; topic <= 40; ++topic) {
    // Topic 40 links to 41, which is not stored, so its link has no target.
    const std::string link = topic == 40 ? "<a>" : "<a href=\"#topic" + std::to_string(topic + 1) + "\">";
    topics += "<section id=\"topic" + std::to_string(topic) + "\">\r\n<p>" + textOf(topic) + link + "L</a></p>\r\n</section>\r\n";
  }
  topics += "</main>\r\n";
  EXPECT_NE(page.find(topics), std::string::npos);
}

// Short pieces are moved in fixed sizes: pieces of every length, of bytes
// that all differ, and one that makes the page grow, come out as they went in.
TEST(PageText, AppendsKeepEveryByte) {
  PageText page;
  std::string want;
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string piece;
    // At most 40 of the 50 letters are used in a piece, so none repeats within it, and a byte
    // moved to the wrong place shows.
    for (std::size_t i = 0; i < length; ++i) piece += static_cast<char>('A' + (length + i) % 50);
    page.Append(piece);
    want += piece;
  }
  const std::string big(100000, 'z');
  page.Append(big);
  want += big;
  // A short piece right after the growth shows that appending goes on at the correct end.
  page.Append("end");
  want += "end";
  EXPECT_EQ(page.View(), want);
  page.Clear();
  EXPECT_EQ(page.Size(), 0u);
}

TEST_F(HtmlWriterTest, ProgressCountsTopicsWritten) {
  std::vector<std::int32_t> reported;
  run.progress = [&](std::int32_t done) { reported.push_back(done); };
  // The writer from SetUp was created before the callback was set, so it is replaced by one
  // created with the callback in place.
  writer = HtmlHelpWriter::Create(run.Services(), std::make_unique<Utf8Converter>(CodePage437));
  writer->SetMainTopic(2);
  Store(2, nullptr, "Contents", "X", "a");
  Store(5, nullptr, "B", "Unit", "b");
  WriteFile();
  // The numbers count topics done and are not topic numbers: topics 2 and 5 report 1 and 2.
  EXPECT_EQ(reported, (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
}  // namespace unitdocs
