/*
 * Checks the TeX output byte by byte, first for single topics and then for whole documents. The
 * single-topic tests take a writer from NewTopic, call it and read its bytes back, either at once
 * or after CloseTopic and ReopenTopic. The document tests declare symbols, close topics, add index
 * entries and then call WriteFile, which sorts and groups what was stored. A fixture holds the
 * name pool, storage, symbol table and progress hook that its help writer works with. Topics must
 * be closed and entries added before WriteFile, because the file takes its texts from the store
 * and its names from symbols or the index.
 */
#include "writers/tex/tex_help_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/memory_stream.h"
#include "storage/temp_storage.h"
#include "storage/test_scratch_dir.h"
#include "symbols/symbol_table.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace {

// What stands before the first group. An expected file is put together as this, the groups, and
// then kEnd.
const std::string kPreamble =
    "\\documentstyle[makeidx,unitdocs]{article}\r\n"
    "\\makeindex\r\n"
    "\\begin{document}\r\n";
// Begins with the end of the last group, so the groups put between kPreamble and this must leave
// their last helpgrouping environment open.
const std::string kEnd =
    "\\end{helpgrouping}\r\n"
    "\r\n"
    "\\printindex\r\n"
    "\r\n"
    "\\end{document}\r\n";

// The writer is declared after the names, storage and progress hook it was created with, so it is
// destroyed before them. Keep that order when adding members.
class TexWriterTest : public ::testing::Test {
 protected:
  // Leaves the "Unit list" scope on top, so units that a test declares belong to it. Tests that
  // push further scopes pop them again, so that later declarations land at the expected level.
  void SetUp() override {
    writer = TexHelpWriter::Create(WriterServices{names, random, storage, progress});
    ASSERT_TRUE(writer);
    unitList = symbols.NewSymbol("Unit list", KindNamespace);
    symbols.PushScope(unitList);
  }
  // The stream puts its bytes in the local string and is handed over to the writer. A wrong status
  // is reported without stopping the test, so the caller still gets whatever was written.
  std::string WriteFile() {
    std::string file;
    EXPECT_EQ(writer->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    return file;
  }
  /// A symbol of kind declared in the scope on top, with topic.
  Symbol* Declare(const char* name, std::uint8_t kind, std::int32_t topic) {
    // The number is set by hand after the declaration, so that the expected "ref" labels can be
    // written out as constants.
    Symbol* symbol = symbols.Declare(name, kind);
    symbol->Topic = topic;
    return symbol;
  }
  /// Stores text as topic, and the index entry for it.
  void Store(std::int32_t topic, Symbol* symbol, const char* name, const char* qualifier, const char* text) {
    // A null name stores the topic without an index entry. Tests use that to close a topic a
    // second time while its entry stays single, or to make a topic that has no name at all. The
    // ASSERT ends just this helper, not the test that called it.
    std::unique_ptr<TopicWriter> w = writer->NewTopic(topic, symbol);
    ASSERT_TRUE(w);
    w->WriteLine(text);
    writer->CloseTopic(std::move(w));
    if (name != nullptr) writer->IndexEntries->AddIndexEntry(name, qualifier, topic);
  }

  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage{TempStorageConfig()};
  ProgressHook progress;
  TopicCounter topics;
  SymbolTable symbols{names, topics};
  Symbol* unitList = nullptr;
  std::unique_ptr<TexHelpWriter> writer;
};

// Each case reads the bytes while the topic is still open, so blocks left open show up without
// their ends. The long text shows the cutting: 200 characters become pieces of 80, 80 and 40, and
// the "%" before each line end keeps TeX from reading that line end as a blank.
TEST_F(TexWriterTest, Markup) {
  struct Case {
    const char* name;
    void (*write)(TopicWriter&);
    std::string bytes;
  } cases[] = {
      {"escaped text", [](TopicWriter& w) { w.WriteText("a_b"); }, "a\\protect\\_b"},
      {"long text in three lines",
       [](TopicWriter& w) { w.WriteText(std::string(200, 'x')); },
       std::string(80, 'x') + "%\r\n" + std::string(80, 'x') + "%\r\n" + std::string(40, 'x')},
      {"link", [](TopicWriter& w) { w.WriteLink("Init", 7); }, "\\keyword{Init}{}{ref7}"},
      {"link text is escaped", [](TopicWriter& w) { w.WriteLink("a&b", 12); }, "\\keyword{a\\protect\\&b}{}{ref12}"},
      {"emphasis at every level",
       [](TopicWriter& w) {
         // Two nested groups are opened, and the two calls after the text must write exactly two
         // closing braces between them. A brace too many or too few would unbalance the whole
         // document.
         w.SetEmphasis(true);
         w.SetEmphasis(true);
         w.WriteText("x");
         w.EndEmphasis();
         w.SetEmphasis(false);
       },
       "{\\em {\\em x}}"},
      {"an empty unwrapped line at a line start",
       [](TopicWriter& w) {
         // LaTeX reports an error for "\newline" when there is no line to end, so an empty line
         // gets "\fs" in front of it.
         w.ToggleWrap();
         w.WriteLine("");
       },
       "\\begin{unwrapped}\r\n\\fs\\newline\r\n"},
      {"unwrapped lines keep their blanks and end with newline",
       [](TopicWriter& w) {
         // The switch comes in mid-line, so "code:" first gets a plain line end and the
         // environment begins on a line of its own. Inside the block each blank becomes "{\fs}":
         // the two leading blanks give two of them, which TeX would otherwise drop at the start of
         // a line.
         w.WriteText("code:");
         w.ToggleWrap();
         w.WriteLine("  x := 1;");
         w.ToggleWrap();
         w.WriteText("after");
       },
       "code:\r\n\\begin{unwrapped}\r\n{\\fs}{\\fs}x{\\fs}:={\\fs}1;\\newline\r\n\\end{unwrapped}\r\nafter"},
      {"leaving an unwrapped block in mid-line ends the line",
       [](TopicWriter& w) {
         // The open line "a b" is ended with a bare CR LF, not with "\newline", because the next
         // thing written is the markup that ends the environment.
         w.ToggleWrap();
         w.WriteText("a b");
         w.ToggleWrap();
       },
       "\\begin{unwrapped}\r\na{\\fs}b\r\n\\end{unwrapped}\r\n"},
      {"paragraph break", [](TopicWriter& w) {
         // From mid-line a break takes two line ends: one to finish "one" and one for the empty
         // line that TeX reads as a paragraph end.
         w.WriteText("one");
         w.BreakParagraph();
         w.WriteText("two");
       },
       "one\r\n\r\ntwo"},
      {"marked block",
       [](TopicWriter& w) {
         // Unlike the unwrapped block, a marked block that ends in mid-line does not finish the
         // line first: "\end{markedblock}" follows "note" directly.
         w.ToggleMarked();
         w.WriteText("note");
         w.ToggleMarked();
       },
       "\\begin{markedblock}\r\nnote\\end{markedblock}\r\n"},
      {"heading and list",
       [](TopicWriter& w) {
         // The number after the link text is a column width, and the blanks that follow the link
         // fill width + 1 minus the length of the text. "X" at width 3 gets 3 + 1 - 1 = 3 blanks,
         // while "Long" gets 3 + 1 - 4 = 0. The length counted is that of the visible text, not of
         // the "\keyword" markup around it.
         w.WriteHeading("Fields:");
         w.WriteLinkLine("X", 3, 4);
         w.WriteLinkLine("Long", 3, 5);
         w.EndList();
       },
       "\\begin{helptopic}{}{}{}{Fields:}\r\n"
       "\\keyword{X}{}{ref4}   \r\n"
       "\\keyword{Long}{}{ref5}\r\n"
       "\\end{helptopic}\r\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
    ASSERT_TRUE(w);
    c.write(*w);
    EXPECT_EQ(BytesOf(*w), c.bytes) << c.name;
  }
}

// A topic's writer escapes text and links straight into its gathering
// buffer while that has room; near the buffer's end, without a buffer, for
// long texts and for texts that need conversion it takes the other way.
// Both give the same bytes wherever the buffer fills.
TEST_F(TexWriterTest, TextIsTheSameWithAndWithoutTheGatheringBuffer) {
  // The mix covers plain text, characters to escape, an empty text, a byte from 0x80 up that needs
  // conversion, a control character, and texts near or beyond the 80 characters of a piece. In the
  // one with 79 letters the quote to be escaped is the eightieth character.
  const std::string texts[] = {"procedure", "a_b", " ", "", ": ", "TWindow0000_0", "x\x84y",
                               std::string(33, 'q') + "_", std::string(20, '_'), std::string(79, 'a') + "\"b",
                               std::string(90, 'z') + " " + std::string(30, '#'), "{\x01}"};
  std::unique_ptr<TopicWriter> gathered = writer->NewTopic(3, nullptr);
  ASSERT_TRUE(gathered);
  ASSERT_NE(gathered->Gathering, nullptr);
  std::string direct;
  // Uses the code page that the help writer falls back to when it is given no converter, so both
  // writers convert alike. The converter is borrowed, so it has to be declared before the writer
  // that uses it.
  Utf8Converter converter(CodePage437);
  TexTopicWriter plain(3, nullptr, std::make_unique<StringStream>(direct), converter);
  for (int i = 0; i < 2000; ++i) {
    for (TopicWriter* w : {gathered.get(), static_cast<TopicWriter*>(&plain)}) {
      const std::string& text = texts[static_cast<std::size_t>(i) % std::size(texts)];
      // There are twelve texts, and 7 shares no factor with 12, so the links run through all of
      // them too, in another order than the texts. For i = 1 the text is "a_b" and the link is
      // entry 7, the 33 letters with an underscore.
      const std::string& link = texts[static_cast<std::size_t>(i * 7) % std::size(texts)];
      w->WriteText(text);
      w->WriteLink(link, i * 31);
      // Lines come every 5 rounds and wrap changes every 13, periods that do not divide the 12 of
      // the texts. The same text is therefore met in and out of unwrapped blocks and at different
      // distances from the end of the buffer.
      if (i % 5 == 0) w->WriteLine(text);
      if (i % 13 == 0) w->ToggleWrap();
    }
  }
  // Guards the comparison below against proving too little. Another test here treats 300 lines of
  // 22 bytes, 6600 bytes in all, as more than the gathering buffer holds, and this output is over
  // fifteen times as long.
  EXPECT_GT(direct.size(), 100000u);
  EXPECT_EQ(BytesOf(*gathered), direct);
}

TEST_F(TexWriterTest, ClosingClosesEmphasisWrapAndMarking) {
  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  w->SetEmphasis(true);
  w->WriteText("a");
  // Emphasis is on here, so the brace is closed before "\begin{markedblock}" and a new "{\em " is
  // opened after it. That new brace already counts as text on the line, so the ToggleWrap that
  // follows has to end the line first, which leaves the group "{\em \r\n}" with nothing but a line
  // end in it.
  w->ToggleMarked();
  w->ToggleWrap();
  w->WriteText("b");
  writer->CloseTopic(std::move(w));
  // Reads the bytes from the store, so they include what CloseTopic added: the closing brace, a
  // line end, and then the two environments ended innermost first.
  std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(3);
  ASSERT_TRUE(reader);
  // Emphasis is a brace group: it is closed around the environments' markup.
  EXPECT_EQ(BytesOf(*reader),
            "{\\em a}\\begin{markedblock}\r\n{\\em \r\n}\\begin{unwrapped}\r\n{\\em b}\r\n"
            "\\end{unwrapped}\r\n\\end{markedblock}\r\n");
}

TEST_F(TexWriterTest, EnvironmentsAlwaysNest) {
  struct Case {
    const char* name;
    void (*write)(TopicWriter&);
    std::string bytes;
  } cases[] = {
      {"a list that ends inside an unwrapped block",
       [](TopicWriter& w) {
         // The list was opened before the unwrapped block, so EndList ends the unwrapped block,
         // then the list, and begins the unwrapped block again. "y" is thus still unwrapped, and
         // the last ToggleWrap ends the block that was opened again.
         w.WriteHeading("Fields:");
         w.ToggleWrap();
         w.WriteLine("x");
         w.EndList();
         w.WriteLine("y");
         w.ToggleWrap();
       },
       "\\begin{helptopic}{}{}{}{Fields:}\r\n\\begin{unwrapped}\r\nx\\newline\r\n"
       "\\end{unwrapped}\r\n\\end{helptopic}\r\n\\begin{unwrapped}\r\ny\\newline\r\n\\end{unwrapped}\r\n"},
      {"a marked block in an unwrapped block that ends after it: no newline after markup",
       [](TopicWriter& w) {
         // The mirror case: the second ToggleWrap ends the marked block and the unwrapped one,
         // then opens the marked block again for the last ToggleMarked to end. The reopened block
         // is empty, and its "\begin" line gets no "\newline".
         w.ToggleWrap();
         w.ToggleMarked();
         w.WriteLine("m");
         w.ToggleWrap();
         w.ToggleMarked();
       },
       "\\begin{unwrapped}\r\n\\begin{markedblock}\r\nm\\newline\r\n\\end{markedblock}\r\n"
       "\\end{unwrapped}\r\n\\begin{markedblock}\r\n\\end{markedblock}\r\n"},
      {"a see-also list in an unwrapped block",
       [](TopicWriter& w) {
         // Blanks in a heading become "{\fs}" here as well, and so does the one blank of padding
         // after the link (1 + 1 - 1). EndList ends the list alone, since nothing was opened after
         // it. The unwrapped block stays open because the topic is not closed before its bytes are
         // read.
         w.ToggleWrap();
         w.WriteHeading(" See also:");
         w.WriteLinkLine("A", 1, 4);
         w.EndList();
       },
       "\\begin{unwrapped}\r\n\\begin{helptopic}{}{}{}{{\\fs}See{\\fs}also:}\r\n"
       "\\keyword{A}{}{ref4}{\\fs}\\newline\r\n\\end{helptopic}\r\n"},
      {"the end of a list that was never opened",
       [](TopicWriter& w) {
         // Must write nothing at all, not even an end for the line that "a" left open.
         w.WriteText("a");
         w.EndList();
       },
       "a"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
    ASSERT_TRUE(w);
    c.write(*w);
    EXPECT_EQ(BytesOf(*w), c.bytes) << c.name;
  }
  // Closing the topic ends what is still open, a list too.
  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  // Both environments are open and the line is unfinished at the close. The stored text shows the
  // order: line end, unwrapped block, list.
  w->WriteHeading("Fields:");
  w->ToggleWrap();
  w->WriteText("x");
  writer->CloseTopic(std::move(w));
  EXPECT_EQ(BytesOf(*writer->ReopenTopic(3)),
            "\\begin{helptopic}{}{}{}{Fields:}\r\n\\begin{unwrapped}\r\nx\r\n\\end{unwrapped}\r\n\\end{helptopic}\r\n");
}

// The writer of a closed topic serves the next one: whatever the topic before
// left open, in mid-line or in a long text, the next topic stores the bytes
// that a new writer would, and its own topic number and symbol.
TEST_F(TexWriterTest, AKeptWriterStartsTheNextTopicAsANewOneWould) {
  // One fixed run of calls for the second topic. It begins with text, so a line left open or a
  // piece left over would show at once, and it ends with a list still open, so that CloseTopic
  // must end exactly one environment. If the writer still remembered blocks of the topic before,
  // more "\end" lines would follow.
  auto next = [](TopicWriter& w) {
    w.WriteText("a_b");
    w.SetEmphasis(true);
    w.WriteLine("y");
    w.SetEmphasis(false);
    w.WriteHeading("Fields:");
    w.WriteLink("L", 5);
  };
  const std::string expected =
      "a\\protect\\_b{\\em y\r\n}\\begin{helptopic}{}{}{}{Fields:}\r\n\\keyword{L}{}{ref5}\\end{helptopic}\r\n";
  {
    // Checks the expected bytes themselves first, with the first topic of a help writer, which has
    // no earlier topic to take a writer over from.
    std::unique_ptr<TopicWriter> w = writer->NewTopic(9, nullptr);
    next(*w);
    writer->CloseTopic(std::move(w));
    EXPECT_EQ(BytesOf(*writer->ReopenTopic(9)), expected);
  }

  struct Before {
    const char* name;
    void (*write)(TopicWriter&);
    bool kept;  // a buffer whose bytes went on to its storage is not kept
    bool closedByTheBase;  // closed without ending its environments
  } befores[] = {
      {"nothing", [](TopicWriter&) {}, true, false},
      {"text in mid-line", [](TopicWriter& w) { w.WriteText("abc"); }, true, false},
      {"emphasis, a list, marked and unwrapped blocks left open",
       [](TopicWriter& w) {
         w.SetEmphasis(true);
         w.WriteHeading("Methods:");
         w.ToggleMarked();
         w.ToggleWrap();
         w.WriteText("x");
       },
       true, false},
      {"environments left open by a close that does not end them",
       [](TopicWriter& w) {
         w.WriteHeading("Methods:");
         w.ToggleMarked();
         w.ToggleWrap();
       },
       true, true},
      {"more text than the gathering buffer holds",
       [](TopicWriter& w) {
         // 300 lines of 20 characters and their line ends make 6600 bytes, enough for the
         // gathering buffer to pass bytes on to its storage.
         w.WriteHeading("Methods:");
         for (int i = 0; i < 300; ++i) w.WriteLine("0123456789abcdefghij");
       },
       false, false},
  };
  // Two different symbols, so that a record that took the symbol of the topic before would be
  // noticed in the checks at the end of the loop.
  Symbol* firstSymbol = Declare("First", KindConst, 4);
  Symbol* nextSymbol = Declare("Next", KindConst, 9);
  for (const Before& before : befores) {
    // A new help writer for each case, so the writer it may keep can come from topic 4 alone.
    std::unique_ptr<TexHelpWriter> fresh = TexHelpWriter::Create(WriterServices{names, random, storage, progress});
    ASSERT_TRUE(fresh);
    std::unique_ptr<TopicWriter> w = fresh->NewTopic(4, firstSymbol);
    before.write(*w);
    // Kept for comparing addresses and not to be dereferenced: the writer it points to is handed
    // to CloseTopic below.
    const TopicWriter* first = w.get();
    if (before.closedByTheBase) {
      // The qualified name bypasses the override, so the topic is stored without its environments
      // being ended. The blocks that the writer still lists must then be forgotten before the next
      // topic, or its CloseTopic would end environments that it never began.
      fresh->TextHelpWriter::CloseTopic(std::move(w));
    } else {
      fresh->CloseTopic(std::move(w));
    }
    // Taken before the writer serves another topic and compared again afterwards: using the writer
    // again must not change what is already stored.
    const std::string firstBytes = BytesOf(*fresh->ReopenTopic(4));
    w = fresh->NewTopic(9, nextSymbol);
    ASSERT_TRUE(w);
    // Checked in one direction only. When the writer is not kept, a new one may by chance get the
    // same address, so a difference cannot be demanded.
    if (before.kept) {
      EXPECT_EQ(w.get(), first) << before.name;
    }
    EXPECT_EQ(w->Topic, 9);
    next(*w);
    fresh->CloseTopic(std::move(w));
    EXPECT_EQ(BytesOf(*fresh->ReopenTopic(9)), expected) << before.name;
    EXPECT_EQ(BytesOf(*fresh->ReopenTopic(4)), firstBytes) << before.name;
    // The records stand in closing order: topic 4 is record 0 and topic 9 is record 1.
    EXPECT_EQ(fresh->Topics.Made(0)->Symbol, firstSymbol);
    EXPECT_EQ(fresh->Topics.Made(1)->Symbol, nextSymbol);
  }
}

// The last case starts from UTF-8: the valid sequence passes unchanged, and the byte 0xFF, which
// cannot occur in UTF-8, becomes the three bytes of the replacement character U+FFFD.
TEST_F(TexWriterTest, SourceTextIsConvertedFromItsCodePage) {
  struct Case {
    CodePageCode page;
    const char* source;
    const char* bytes;
  } cases[] = {
      {CodePage437, "\xDA\xC4 \x84", "\xE2\x94\x8C\xE2\x94\x80 \xC3\xA4"},
      {CodePage866, "\x8F\xE0", "\xD0\x9F\xD1\x80"},
      {CodePageUtf8, "\xE2\x94\x8C\xFF", "\xE2\x94\x8C\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TexHelpWriter> w =
        TexHelpWriter::Create(WriterServices{names, random, storage, progress}, std::make_unique<Utf8Converter>(c.page));
    ASSERT_TRUE(w);
    std::unique_ptr<TopicWriter> topic = w->NewTopic(3, nullptr);
    topic->WriteText(c.source);
    EXPECT_EQ(BytesOf(*topic), c.bytes) << CodePageName(c.page);
    // Names in the file's own markup too: a topic named by its index entry.
    w->CloseTopic(std::move(topic));
    // The topic has no symbol, so the name of its group comes from this entry. It is given as
    // unconverted source bytes and must reach the file through the same converter as the topic
    // text.
    w->IndexEntries->AddIndexEntry(c.source, "", 3);
    std::string file;
    ASSERT_EQ(w->WriteFile(std::make_unique<StringStream>(file)), WriteComplete);
    EXPECT_NE(file.find("\\begin{helpgrouping}{" + std::string(c.bytes) + "}"), std::string::npos)
        << CodePageName(c.page);
  }
}

TEST_F(TexWriterTest, SortKeysAndUnits) {
  Symbol* unit = Declare("Shapes", KindUnit, 3);
  symbols.PushScope(unit);
  Symbol* shape = Declare("TShape", KindType, 4);
  Symbol* routine = Declare("Area", KindRoutine, 9);
  symbols.PushScope(shape);
  Symbol* field = Declare("X", KindVar, 5);
  auto* alias = static_cast<AliasSymbol*>(Declare("Y", KindAlias, 6));
  // The alias is keyed as what it stands for: with a field as its target it gets kind code 1, as X
  // does, but under its own name Y.
  alias->Target = field;
  Symbol* method = Declare("Draw", KindRoutine, 7);
  Symbol* other = Declare("Nested", KindConst, 8);
  symbols.PopScope();
  symbols.PopScope();
  // Names topic 3 for the case without a symbol. Topic 20 has neither symbol nor entry, so its key
  // has an empty group and an empty item, leaving just the two zero bytes.
  writer->IndexEntries->AddIndexEntry("Shapes", "Unit", 3);

  // The keys hold zero bytes, so their lengths are given explicitly; made from the literal alone,
  // a string would stop at the first one. "TShape", the zero byte, the code 1 and "X" make 6 + 1 +
  // 1 + 1 = 9. Members of TShape have it as their group, while a routine of the unit is a group of
  // its own.
  struct Case {
    Symbol* symbol;
    std::int32_t topic;
    std::string key;
    std::string unit;
  } cases[] = {
      {nullptr, 3, std::string("Shapes\0\0Shapes", 14), ""},
      {nullptr, 20, std::string("\0\0", 2), ""},
      {shape, 4, std::string("TShape\0\0TShape", 14), "Shapes"},
      {routine, 9, std::string("Area\0\0Area", 10), "Shapes"},
      {field, 5, std::string("TShape\0\1X", 9), "Shapes"},
      {alias, 6, std::string("TShape\0\1Y", 9), "Shapes"},
      {method, 7, std::string("TShape\0\2Draw", 12), "Shapes"},
      {other, 8, std::string("TShape\0\3Nested", 14), "Shapes"},
      {unitList, 10, std::string("Unit list\0\0Unit list", 20), ""},
  };
  for (const Case& c : cases) {
    TopicRecord record;
    record.Topic = c.topic;
    record.Symbol = c.symbol;
    EXPECT_EQ(writer->SortKey(record), c.key) << c.topic;
    EXPECT_EQ(writer->UnitOf(record), c.unit) << c.topic;
  }
}

// Entries that share a name are found by their topic's number, and by a
// search for numbers past the map's bound: both are written with their
// qualifiers.
TEST_F(TexWriterTest, QualifiersOfSharedNamesAtAnyTopicNumber) {
  // 16777216. With four topic numbers to a slot, a map reaching this far would need over four
  // million slots for three entries.
  constexpr std::int32_t kFar = 1 << 24;
  Symbol* first = Declare("First", KindUnit, 3);
  symbols.PushScope(first);
  Symbol* near = Declare("Draw", KindRoutine, 7);
  symbols.PopScope();
  Symbol* second = Declare("Second", KindUnit, 4);
  symbols.PushScope(second);
  Symbol* far = Declare("Draw", KindRoutine, kFar);
  symbols.PopScope();
  Store(7, near, "Draw", "First", "procedure Draw;");
  Store(kFar, far, "Draw", "Second", "procedure Draw(x: Integer);");
  Store(8, nullptr, "Alone", "First", "Alone.");
  const std::string file = WriteFile();
  // The text is part of what is searched for, which ties each qualifier to its own topic and not
  // merely to the shared name.
  EXPECT_NE(file.find("\\begin{helptopic}{Draw}{First}{ref7}{}\r\nprocedure Draw;"), std::string::npos) << file;
  EXPECT_NE(file.find("\\begin{helptopic}{Draw}{Second}{ref16777216}{}\r\nprocedure Draw(x: Integer);"),
            std::string::npos)
      << file;
  // Its entry has the qualifier "First", but no other entry is named "Alone", so the qualifier is
  // left out.
  EXPECT_NE(file.find("\\begin{helptopic}{Alone}{}{ref8}{}"), std::string::npos) << file;
}

// A small document: the contents topic (closed last, written first in a
// group of its own), a unit topic, an object type with a field and a method,
// a routine whose name the method shares (so both are written with their
// qualifiers) and a variable whose name needs escaping.
TEST_F(TexWriterTest, WritesTheTexFile) {
  // Topic 2 is opened first and closed last, so its record comes after all the others, and several
  // writers are in use at the same time.
  IndexEntryList& index = *writer->IndexEntries;
  std::unique_ptr<TopicWriter> contents = writer->NewTopic(2, nullptr);
  writer->SetMainTopic(2);

  Symbol* unit = Declare("Shapes", KindUnit, 3);
  symbols.PushScope(unit);
  Symbol* shape = Declare("TShape", KindType, 4);
  Symbol* draw = Declare("Draw", KindRoutine, 7);
  Symbol* maxSize = Declare("Max_Size", KindVar, 8);
  symbols.PushScope(shape);
  Symbol* count = Declare("Count", KindVar, 5);
  Symbol* method = Declare("Draw", KindRoutine, 6);
  symbols.PopScope();
  symbols.PopScope();

  std::unique_ptr<TopicWriter> w = writer->NewTopic(3, nullptr);
  index.AddIndexEntry("Shapes", "Unit", 3);
  w->SetEmphasis(true);
  w->WriteText("unit Shapes");
  w->EndEmphasis();
  w->BreakParagraph();
  w->WriteText("Draws \"simple\" shapes, 100% sure.");
  w->WriteLine("");
  w->ToggleWrap();
  w->WriteLine("  x := 1;");
  w->WriteLine("");
  w->ToggleWrap();
  w->ToggleMarked();
  w->WriteText("Note");
  w->ToggleMarked();
  writer->CloseTopic(std::move(w));

  w = writer->NewTopic(4, shape);
  index.AddIndexEntry("TShape", "Shapes", 4);
  w->SetEmphasis(true);
  w->WriteText("type ");
  w->WriteLink("Shapes", 3);
  w->WriteText(".TShape = object");
  w->EndEmphasis();
  w->WriteLine("");
  w->WriteHeading("Fields and Methods:");
  w->WriteLinkLine("Count", 5, 5);
  w->WriteLinkLine("Draw", 5, 6);
  w->EndList();
  writer->CloseTopic(std::move(w));

  w = writer->NewTopic(5, count);
  index.AddIndexEntry("Count", "Shapes", 5);
  // The emphasis is not ended here; CloseTopic adds the brace. As the text also stops in mid-line,
  // "\end{helptopic}" follows it on the same line.
  w->SetEmphasis(true);
  w->WriteText("Count: Integer;");
  writer->CloseTopic(std::move(w));

  Store(6, method, "Draw", "TShape", "procedure Draw;");
  Store(7, draw, "Draw", "Shapes", "procedure Draw(S: string);");

  w = writer->NewTopic(8, maxSize);
  index.AddIndexEntry("Max_Size", "Shapes", 8);
  // Closed while still unwrapped: CloseTopic ends the line without "\newline" and then the
  // environment.
  w->ToggleWrap();
  w->WriteText("var Max_Size: Word;");
  writer->CloseTopic(std::move(w));

  contents->WriteLine("Contents of SHAPES help file ");
  contents->WriteHeading("Units:");
  contents->WriteLinkLine("Shapes", 6, 3);
  contents->EndList();
  index.AddIndexEntry("Contents", "SHAPES.TEX", 2);
  writer->CloseTopic(std::move(contents));

  // Within TShape the kind byte of the key sets the order: the type itself (0), the field Count
  // (1), the method Draw (2). "Draw" has two entries, so both of its topics carry a qualifier,
  // while the other names go without. The first group has no empty line between its head and its
  // first topic, unlike the later ones.
  const std::string expected =
      "\\documentstyle[makeidx,unitdocs]{article}\r\n"
      "\\makeindex\r\n"
      "\\begin{document}\r\n"
      "\\begin{helpgrouping}{Contents}{}\r\n"
      "\\begin{helptopic}{Contents}{}{ref2}{}\r\n"
      "Contents of SHAPES help file \r\n"
      "\\begin{helptopic}{}{}{}{Units:}\r\n"
      "\\keyword{Shapes}{}{ref3} \r\n"
      "\\end{helptopic}\r\n"
      "\\end{helptopic}\r\n"
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\begin{helpgrouping}{Draw}{Shapes}\r\n"
      "\r\n"
      "\\begin{helptopic}{Draw}{Shapes}{ref7}{}\r\n"
      "procedure Draw(S: string);\r\n"
      "\\end{helptopic}\r\n"
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\begin{helpgrouping}{Max\\protect\\_Size}{Shapes}\r\n"
      "\r\n"
      "\\begin{helptopic}{Max\\protect\\_Size}{}{ref8}{}\r\n"
      "\\begin{unwrapped}\r\n"
      "var{\\fs}Max\\protect\\_Size:{\\fs}Word;\r\n"
      "\\end{unwrapped}\r\n"
      "\\end{helptopic}\r\n"
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\begin{helpgrouping}{Shapes}{}\r\n"
      "\r\n"
      "\\begin{helptopic}{Shapes}{}{ref3}{}\r\n"
      "{\\em unit Shapes}\r\n"
      "\r\n"
      "Draws $''$simple$''$ shapes, 100\\protect\\% sure.\r\n"
      "\\begin{unwrapped}\r\n"
      "{\\fs}{\\fs}x{\\fs}:={\\fs}1;\\newline\r\n"
      "\\fs\\newline\r\n"
      "\\end{unwrapped}\r\n"
      "\\begin{markedblock}\r\n"
      "Note\\end{markedblock}\r\n"
      "\\end{helptopic}\r\n"
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\begin{helpgrouping}{TShape}{Shapes}\r\n"
      "\r\n"
      "\\begin{helptopic}{TShape}{}{ref4}{}\r\n"
      "{\\em type \\keyword{Shapes}{}{ref3}.TShape = object}\r\n"
      "\\begin{helptopic}{}{}{}{Fields and Methods:}\r\n"
      "\\keyword{Count}{}{ref5} \r\n"
      "\\keyword{Draw}{}{ref6}  \r\n"
      "\\end{helptopic}\r\n"
      "\\end{helptopic}\r\n"
      "\r\n"
      "\\newgroup{Fields}\r\n"
      "\\begin{helptopic}{Count}{}{ref5}{Count}\r\n"
      "{\\em Count: Integer;}\\end{helptopic}\r\n"
      "\r\n"
      "\\newgroup{Methods}\r\n"
      "\\begin{helptopic}{Draw}{TShape}{ref6}{Draw}\r\n"
      "procedure Draw;\r\n"
      "\\end{helptopic}\r\n"
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\printindex\r\n"
      "\r\n"
      "\\end{document}\r\n";
  // The hook is assigned after the writer was created, so the writer has to work with this very
  // object and not a copy. Seven topics give seven calls, counting from 0 to 6.
  std::vector<std::int32_t> seen;
  progress = [&](std::int32_t done) { seen.push_back(done); };
  EXPECT_EQ(WriteFile(), expected);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(index.SortMode, SortByTopic);
}

// The file reads each topic's text from the store in the sorted order, far
// from the closing order: every topic gets its own text, whatever the count.
TEST_F(TexWriterTest, EveryTopicOfAManyTopicFileGetsItsOwnText) {
  constexpr int kTopics = 30;
  for (int k = 0; k < kTopics; ++k) {
    const std::int32_t topic = 10 + k;
    // Runs from T130 for the first topic closed down to T101 for the last. All names have three
    // digits, so their order as text is also their order as numbers.
    const std::string name = "T" + std::to_string(100 + kTopics - k);  // sorts against the closing order
    Store(topic, Declare(name.c_str(), KindConst, topic), name.c_str(), "",
          ("text of " + std::to_string(topic)).c_str());
  }
  const std::string file = WriteFile();
  std::size_t last = 0;
  for (int k = kTopics - 1; k >= 0; --k) {
    const std::int32_t topic = 10 + k;
    const std::string name = "T" + std::to_string(100 + kTopics - k);
    const std::string topicText = "\\begin{helptopic}{" + name + "}{}{ref" + std::to_string(topic) +
                                  "}{}\r\ntext of " + std::to_string(topic) + "\r\n\\end{helptopic}\r\n";
    // Each search starts at the beginning of the file, so a topic in the wrong place is still
    // found and is then reported by the comparison of positions.
    const std::size_t at = file.find(topicText);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
}

// Each name's topic comes in file after the topic of every name before it
// without regard to case.
void ExpectTopicsInOrderOfNames(const std::string& file, std::vector<std::string> names) {
  // Letters are compared in upper case, as the sort keys are. The cast is needed because toupper
  // is undefined for negative values, which a char from 0x80 up can have.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  });
  std::size_t last = 0;
  for (const std::string& name : names) {
    // The search goes on from the topic before, so a topic that lies too early is not found and
    // the test fails. It also saves reading the file from its start again for each of thousands of
    // names.
    const std::size_t at = file.find("\\begin{helptopic}{" + name + "}", last);
    ASSERT_NE(at, std::string::npos) << name;
    last = at;
  }
}

// A set too large to sort whole, most of whose names begin alike (more of
// them than one part holds, down to their seventh byte), in an order far
// from the closing order and in mixed case: the topics still come in the
// order of their names without regard to case.
TEST_F(TexWriterTest, ManyNamesThatBeginAlikeAreWrittenInOrder) {
  constexpr int kAlike = 36000;
  constexpr int kOthers = 4000;
  std::vector<std::string> names;
  for (int k = 0; k < kAlike + kOthers; ++k) {
    // 7919 shares no factor with 40000, so n takes each value below 40000 once and no two names
    // are equal. Adding 100000 gives every number six digits, so that order as text matches order
    // as numbers. For k = 1 the name is "ABCDefG107919".
    const int n = (k * 7919) % (kAlike + kOthers);
    std::string name = k < kAlike ? (k % 3 == 0 ? "abcdEFg" : "ABCDefG") : (k % 2 == 0 ? "Zeta" : "beta");
    name += std::to_string(100000 + n);
    const std::int32_t topic = 10 + k;
    Store(topic, Declare(name.c_str(), KindConst, topic), name.c_str(), "", "text");
    names.push_back(name);
  }
  ExpectTopicsInOrderOfNames(WriteFile(), std::move(names));
}

// Names alike in their first sixteen bytes and more, in mixed case, one the
// start of another, one name declared in two units: they come in the order
// of their names without regard to case, a shorter name before the longer
// one it starts, and the same key in its closing order.
TEST_F(TexWriterTest, NamesAlikeBeyondTheirFirstSixteenBytesAreInOrder) {
  struct Named {
    const char* Unit;
    const char* Name;
    std::int32_t Topic;
  };
  // The part before the tail is exactly sixteen characters. Upper-casing decides the place of "Z":
  // it comes before "_" in ASCII, whereas "z" would come after it. The order is therefore topic
  // 12, the bare prefix, then 13 ("Z"), 11 ("_A"), 14 ("_A2") and 10 ("_B"), with 15 last, as its
  // key equals that of 10 and it was closed later.
  const Named closing[] = {{"U1", "LongCommonPrefix_b", 10}, {"U1", "longcommonprefix_A", 11},
                           {"U1", "LongCommonPrefix", 12},   {"U1", "LongCommonPrefixZ", 13},
                           {"U1", "LONGCOMMONPREFIX_a2", 14}, {"U2", "LongCommonPrefix_b", 15}};
  Symbol* units[] = {Declare("U1", KindUnit, 3), Declare("U2", KindUnit, 4)};
  for (const Named& named : closing) {
    // "U1" gives index 0 and "U2" index 1. The scope is popped after each name, which lets both
    // units declare LongCommonPrefix_b.
    symbols.PushScope(units[named.Unit[1] - '1']);
    Store(named.Topic, Declare(named.Name, KindConst, named.Topic), named.Name, named.Unit, "text");
    symbols.PopScope();
  }
  // Topics with neither symbol nor index entry: the same empty key.
  Store(21, nullptr, nullptr, nullptr, "x");
  // Closed after 21 and expected after it: equal keys keep their closing order, whatever the topic
  // numbers are. The empty key also puts both in front of all the named topics.
  Store(20, nullptr, nullptr, nullptr, "y");
  const std::string file = WriteFile();
  std::size_t last = 0;
  for (const std::int32_t topic : {21, 20, 12, 13, 11, 14, 10, 15}) {
    const std::size_t at = file.find("}{ref" + std::to_string(topic) + "}{}");
    ASSERT_NE(at, std::string::npos) << topic;
    EXPECT_GT(at, last) << topic;
    last = at;
  }
}

// More names alike in their first sixteen bytes than are compared by keys
// made once each: they too come in order without regard to case.
TEST_F(TexWriterTest, ALongRunOfNamesAlikeBeyondSixteenBytesIsInOrder) {
  constexpr int kNames = 5000;
  std::vector<std::string> names;
  for (int k = 0; k < kNames; ++k) {
    const int n = (k * 7919) % kNames;
    // The prefix has seventeen characters, so the first sixteen bytes are the same for all 5000
    // names once upper-cased, and the numbers behind them must decide. 7919 shares no factor with
    // 5000, so each number comes once.
    const std::string name = std::string(k % 2 == 0 ? "LongCommonPrefixX" : "longcommonprefixx") + std::to_string(10000 + n);
    Store(10 + k, Declare(name.c_str(), KindConst, 10 + k), name.c_str(), "", "text");
    names.push_back(name);
  }
  ExpectTopicsInOrderOfNames(WriteFile(), std::move(names));
}

// With the store on disk the topics are read in the order they lie there
// before the file is written: the file is the same as from a store in EMS,
// a topic stored twice included.
TEST_F(TexWriterTest, AStoreOnDiskGivesTheSameFileAsOneInEms) {
  ScratchDir dir;
  TempStorageConfig onDisk;
  onDisk.TempList = dir.Path();
  // With both kinds of memory switched off, the topics go to files in the scratch directory.
  onDisk.EmsInstalled = false;
  onDisk.XmsInstalled = false;
  TempStorage diskStorage(onDisk);
  std::unique_ptr<TexHelpWriter> diskWriter = TexHelpWriter::Create(WriterServices{names, random, diskStorage, progress});
  ASSERT_TRUE(diskWriter);
  auto storeBoth = [&](std::int32_t topic, Symbol* symbol, const std::string& text) {
    for (TexHelpWriter* w : {writer.get(), diskWriter.get()}) {
      std::unique_ptr<TopicWriter> topicWriter = w->NewTopic(topic, symbol);
      ASSERT_TRUE(topicWriter);
      topicWriter->WriteLine(text);
      w->CloseTopic(std::move(topicWriter));
    }
  };
  constexpr int kTopics = 400;
  std::vector<Symbol*> declared;
  for (int k = 0; k < kTopics; ++k) {
    const std::int32_t topic = 10 + k;
    // 7919 and 1000 share no factor, so the 400 names differ: N0, N919, N838 and so on. The dots
    // added to the text below vary its length from topic to topic.
    const std::string name = "N" + std::to_string((k * 7919) % 1000);  // an order far from the closing order
    declared.push_back(Declare(name.c_str(), KindConst, topic));
    storeBoth(topic, declared.back(), "text of " + name + std::string(static_cast<std::size_t>(k % 50), '.'));
  }
  // The second closing of topic 27 must come out as a reference in both files, not as a second
  // text.
  storeBoth(10 + 17, declared[17], "stored again");
  storeBoth(2, nullptr, "contents");
  const std::string inEms = WriteFile();
  std::string onDiskFile;
  ASSERT_EQ(diskWriter->WriteFile(std::make_unique<StringStream>(onDiskFile)), WriteComplete);
  EXPECT_EQ(onDiskFile, inEms);
  // Equal files could still both be wrong, so one topic is checked for its actual content.
  EXPECT_NE(inEms.find("\\begin{helptopic}{N0}{}{ref10}{}\r\ntext of N0\r\n"), std::string::npos);
  // The writer must be gone before the storage and the scratch directory it uses.
  diskWriter.reset();
}

TEST_F(TexWriterTest, ATopicStoredTwiceIsWrittenOnceThenReferenced) {
  Symbol* unit = Declare("U", KindUnit, 3);
  symbols.PushScope(unit);
  Symbol* rec = Declare("R", KindType, 4);
  symbols.PushScope(rec);
  Symbol* field = Declare("F", KindVar, 5);
  symbols.PopScope();
  symbols.PopScope();
  // The field is closed before the record that owns it, and still has to come after it in the
  // file.
  Store(5, field, "F", "U", "first");
  Store(4, rec, "R", "U", "rec");
  // Has the same key as the first closing, so it sorts right behind it and becomes the "\reftopic"
  // line. Its text "second" appears nowhere in the file.
  Store(5, field, nullptr, nullptr, "second");
  Store(2, nullptr, "Contents", "U.TEX", "contents");
  EXPECT_EQ(WriteFile(), kPreamble +
                             "\\begin{helpgrouping}{Contents}{}\r\n"
                             "\\begin{helptopic}{Contents}{}{ref2}{}\r\n"
                             "contents\r\n"
                             "\\end{helptopic}\r\n"
                             "\\end{helpgrouping}\r\n"
                             "\r\n"
                             "\\begin{helpgrouping}{R}{U}\r\n"
                             "\r\n"
                             "\\begin{helptopic}{R}{}{ref4}{}\r\n"
                             "rec\r\n"
                             "\\end{helptopic}\r\n"
                             "\r\n"
                             "\\newgroup{Fields}\r\n"
                             "\\begin{helptopic}{F}{}{ref5}{F}\r\n"
                             "first\r\n"
                             "\\end{helptopic}\r\n"
                             "\r\n"
                             "\\reftopic{F}{}{ref5}\r\n" +
                             kEnd);
}

// A topic closed many times: its text once, then a long run of references
// (more bytes of them than are put at a time), then the next topic.
TEST_F(TexWriterTest, ALongRunOfReferencesComesWholeAndInOrder) {
  constexpr int kTimes = 300;
  Symbol* unit = Declare("U", KindUnit, 3);
  symbols.PushScope(unit);
  // The underscore makes the escaped name differ from the source, so each of the repeated
  // references has to show the escaped form.
  Symbol* often = Declare("Often_Closed", KindConst, 5);
  Symbol* next = Declare("P", KindConst, 6);
  symbols.PopScope();
  Store(5, often, "Often_Closed", "U", "text");
  for (int k = 1; k < kTimes; ++k) Store(5, often, nullptr, nullptr, "again");
  Store(6, next, "P", "U", "next");
  std::string expected = kPreamble +
                         "\\begin{helpgrouping}{Often\\protect\\_Closed}{U}\r\n"
                         "\\begin{helptopic}{Often\\protect\\_Closed}{}{ref5}{}\r\n"
                         "text\r\n"
                         "\\end{helptopic}\r\n";
  // The first closing gave the text, which leaves 299 references. At 44 bytes each, they come to
  // 13156 bytes.
  for (int k = 1; k < kTimes; ++k) expected += "\r\n\\reftopic{Often\\protect\\_Closed}{}{ref5}\r\n";
  expected +=
      "\\end{helpgrouping}\r\n"
      "\r\n"
      "\\begin{helpgrouping}{P}{U}\r\n"
      "\r\n"
      "\\begin{helptopic}{P}{}{ref6}{}\r\n"
      "next\r\n"
      "\\end{helptopic}\r\n" +
      kEnd;
  EXPECT_EQ(WriteFile(), expected);
}

TEST_F(TexWriterTest, LongNamesInTheFrameAreCutIntoPieces) {
  const std::string name(90, 'n');
  Store(2, nullptr, name.c_str(), "F.TEX", "x");
  // The 90 letters are cut after 80, just as topic text is, and the cut appears in the head of the
  // group and in that of the topic.
  const std::string escaped = std::string(80, 'n') + "%\r\n" + std::string(10, 'n');
  EXPECT_EQ(WriteFile(), kPreamble + "\\begin{helpgrouping}{" + escaped + "}{}\r\n\\begin{helptopic}{" + escaped +
                             "}{}{ref2}{}\r\nx\r\n\\end{helptopic}\r\n" + kEnd);
}

// A long name with a byte from 0x80 up is converted before it is escaped,
// with nothing of the ASCII attempt left in front of it.
TEST_F(TexWriterTest, ALongNameToConvertComesConvertedAlone) {
  // The byte to convert comes last, after 40 letters that are plain ASCII. It grows to two bytes,
  // and the name stays far below the 80 characters at which it would be cut.
  const std::string name = std::string(40, 'n') + "\x84";
  Store(2, nullptr, name.c_str(), "F.TEX", "x");
  const std::string converted = std::string(40, 'n') + "\xC3\xA4";
  EXPECT_EQ(WriteFile(), kPreamble + "\\begin{helpgrouping}{" + converted + "}{}\r\n\\begin{helptopic}{" + converted +
                             "}{}{ref2}{}\r\nx\r\n\\end{helptopic}\r\n" + kEnd);
}

TEST(TexHelpWriter, FullOutputIsReportedAsAWriteError) {
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage{TempStorageConfig()};
  ProgressHook progress;
  std::unique_ptr<TexHelpWriter> writer = TexHelpWriter::Create(WriterServices{names, random, storage, progress});
  ASSERT_TRUE(writer);
  std::unique_ptr<TopicWriter> w = writer->NewTopic(2, nullptr);
  w->WriteText(std::string(300, 'x'));
  writer->CloseTopic(std::move(w));
  writer->IndexEntries->AddIndexEntry("Contents", "F", 2);
  // The preamble takes 73 bytes and the head of the Contents group another 34, so the 100 bytes of
  // room run out before any topic text is reached. WriteFile must report that in its status.
  std::unique_ptr<MemoryStream> out = MemoryStream::Create(100);
  ASSERT_TRUE(out);
  EXPECT_EQ(writer->WriteFile(std::move(out)), 101);
}

}  // namespace
}  // namespace unitdocs
