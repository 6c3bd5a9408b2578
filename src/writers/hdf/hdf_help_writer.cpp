#include "writers/hdf/hdf_help_writer.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "storage/text_stream.h"
#include "writers/base/stand_ins.h"

namespace unitdocs {

namespace {
constexpr std::string_view kDashedLine = ";------------------------------------------";
// What comes before an entry's name in the file.
constexpr std::string_view kEntryStart = "\r\n;------------------------------------------\r\n\r\n.ENTRY ";
static_assert(kEntryStart.substr(2, kDashedLine.size()) == kDashedLine);
// The driver's contents topic: its title is its index word alone.
constexpr std::int32_t kContentsTopic = 2;

// Control bytes, and the "~" that delimits links.
constexpr CharSet HdfStandIns() {
  CharSet set = ControlBytes();
  set.Add('~');
  return set;
}
constexpr CharSet kStandIns = HdfStandIns();
}  // namespace

void HdfTopicWriter::OpenParagraph() {
  ParagraphPending = false;
  // The line end of text before it, the paragraph's end and the next one's
  // start, in one piece.
  std::string_view markup;
  if (EmphasisDepth == 0 && !Marked) {
    markup = "\r\n.ENDPAR\r\n.PAR\r\n";
  } else if (!Marked) {
    markup = "\r\n.ENDPAR\r\n.PAR BOLD ON\r\n";
  } else {
    markup = EmphasisDepth == 0 ? "\r\n.ENDPAR\r\n.PAR FONT 8\r\n" : "\r\n.ENDPAR\r\n.PAR BOLD ON FONT 8\r\n";
  }
  if (AtLineStart) markup.remove_prefix(2);
  Append(markup);
  AtLineStart = true;
}

void HdfTopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  if (ParagraphPending) OpenParagraph();
  if (AtLineStart && (s.front() == '.' || s.front() == ';')) WriteMarkup(" ");
  WriteWithStandIns(s, kStandIns, text_);
}

void HdfTopicWriter::WriteLine(std::string_view s) {
  // Decided before the base call, which leaves AtLineStart true. Inside an unwrapped block every
  // line ends its paragraph; elsewhere only an empty line at a line start does.
  bool endsParagraph = NoWrap || (s.empty() && AtLineStart);
  if (ParagraphPending) OpenParagraph();
  TopicWriter::WriteLine(s);
  // Set last, because the WriteText inside the base call would otherwise use up the request before
  // this line's text.
  ParagraphPending = endsParagraph;
}

void HdfTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  if (ParagraphPending) OpenParagraph();
  // The whole link in one piece where its text is short, as names are; else
  // the opening delimiter and the text, then the entry name between the
  // closing delimiters.
  constexpr std::size_t kShortText = 64;
  char link[kShortText + HdfHelpWriter::kTopicNameSize + 3];
  char* name = link;
  std::string_view shown;
  // A name of plain bytes ("~" is not one) is tested as it is copied.
  if (text.size() <= stand_ins_detail::kShortText &&
      stand_ins_detail::CopyShortPlain(text, reinterpret_cast<std::uint8_t*>(link + 1))) {
    link[0] = '~';
    name = link + 1 + text.size();
  } else if (shown = WithStandIns(text, kStandIns, text_); shown.size() <= kShortText) {
    link[0] = '~';
    std::memcpy(link + 1, shown.data(), shown.size());
    name = link + 1 + shown.size();
  } else {
    WriteMarkup("~");
    WriteMarkup(shown);
  }
  name[0] = '~';
  const std::size_t length = owner_.TopicName(topic, name + 1);
  name[length + 1] = '~';
  WriteMarkup(std::string_view(link, static_cast<std::size_t>(name + length + 2 - link)));
}

void HdfTopicWriter::SetEmphasis(bool on) {
  TextTopicWriter::SetEmphasis(on);
  // Several changes before the next text cost only one new paragraph, opened with the final depth.
  ParagraphPending = true;
}

void HdfTopicWriter::BreakParagraph() {
  // The paragraph opened here stays empty, since the next text finds another one pending and opens
  // its own.
  OpenParagraph();
  ParagraphPending = true;
}

void HdfTopicWriter::WriteHeading(std::string_view s) {
  TextTopicWriter::WriteHeading(s);
  // Leaves wrapping off so that each line of the following list is a paragraph, until EndList
  // flips it back. The test keeps a second heading without an EndList between from turning
  // wrapping on again.
  if (!NoWrap) ToggleWrap();
}

void HdfTopicWriter::WriteLinkLine(std::string_view text, std::int16_t, std::int32_t topic) {
  WriteLink(text, topic);
  WriteLine("");
}

void HdfTopicWriter::EndList() { ToggleWrap(); }

void HdfTopicWriter::ToggleWrap() {
  NoWrap = !NoWrap;
  ParagraphPending = true;
}

void HdfTopicWriter::ToggleMarked() {
  Marked = !Marked;
  ParagraphPending = true;
}

std::unique_ptr<HdfHelpWriter> HdfHelpWriter::Create(const WriterServices& services) {
  std::unique_ptr<HdfHelpWriter> writer(new (std::nothrow) HdfHelpWriter(services));
  if (!writer || !writer->Constructed()) return nullptr;
  return writer;
}

// Fills name without a zero byte and returns the length: topic 15, if not MainTopic, gives
// "topic_15" and 8. The caller provides kTopicNameSize bytes.
std::size_t HdfHelpWriter::TopicName(std::int32_t topic, char* name) const {
  constexpr std::string_view kMain = "overview";
  constexpr std::string_view kPrefix = "topic_";
  if (topic == MainTopic) {
    kMain.copy(name, kMain.size());
    return kMain.size();
  }
  kPrefix.copy(name, kPrefix.size());
  char* end = std::to_chars(name + kPrefix.size(), name + kTopicNameSize, topic).ptr;
  return static_cast<std::size_t>(end - name);
}

std::unique_ptr<TopicWriter> HdfHelpWriter::NewTopic(std::int32_t topic, Symbol* symbol) {
  if (std::unique_ptr<TextTopicWriter> kept = TakeKeptWriter(topic, symbol)) {
    // A request left over from the writer's previous topic would put a needless paragraph change
    // before the new topic's first text.
    static_cast<HdfTopicWriter&>(*kept).ParagraphPending = false;  // the only writers kept here are this format's
    return kept;
  }
  std::unique_ptr<Stream> buffer = NewTopicBuffer();
  if (!buffer) return nullptr;
  std::unique_ptr<HdfTopicWriter> writer(new (std::nothrow) HdfTopicWriter(topic, symbol, std::move(buffer), *this));
  if (writer) KeepAfterClosing(*writer);
  return writer;
}

WriteStatus HdfHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  HelpFileText output(std::move(out));
  TextFile& file = output.File();
  file.WriteLine("This help file produced by UNITDOCS");
  file.WriteLine(".attrdefaults font 13 size 10");
  file.WriteLine(".titledefaults font 13 size 12 bold on italic off align left");

  IndexEntryList& index = *IndexEntries;
  index.SortIn(SortByTopic, Random());
  // The lines of an entry before its text, put together in place from the
  // fixed pieces, the entry name and the title (a qualifier and a name of at
  // most 255 bytes each); the keywords of further index entries, which few
  // topics have, follow in a string.
  constexpr std::string_view kTitle = "\r\n.TITLE ";
  constexpr std::string_view kUnit = "Unit ";
  constexpr std::string_view kListStart = ".LIST alltopics\r\n.PAR\r\n";
  char head[kEntryStart.size() + kTopicNameSize + kTitle.size() + 255 + 1 + 255 + 2 + kListStart.size()];
  std::memcpy(head, kEntryStart.data(), kEntryStart.size());
  std::string keywords;  // kept across entries
  std::string shown;     // a name with stand-ins, likewise
  auto put = [&shown](char* at, std::string_view text) {
    const std::string_view with = WithStandIns(text, kStandIns, shown);
    if (!with.empty()) std::memcpy(at, with.data(), with.size());
    return at + with.size();
  };
  std::int32_t written = 0;
  std::int64_t offset = 0;
  std::uint32_t length = 0;
  std::int32_t i = 0;
  while (i < index.Count()) {
    const IndexEntry& entry = index.EntryAt(i);
    const std::int32_t topic = entry.Topic;
    const bool stored = FindStored(topic, offset, length);
    ++i;
    if (stored) {
      ++written;
      std::string_view name = index.NameOf(entry);
      std::string_view qualifier = index.QualifierOf(entry);
      char* at = head + kEntryStart.size();
      at += TopicName(topic, at);
      std::memcpy(at, kTitle.data(), kTitle.size());
      at += kTitle.size();
      if (qualifier.empty() || topic == kContentsTopic) {
        at = put(at, name);
      } else if (qualifier == "Unit") {
        std::memcpy(at, kUnit.data(), kUnit.size());
        at = put(at + kUnit.size(), name);
      } else {
        at = put(at, qualifier);
        *at++ = '.';
        at = put(at, name);
      }
      *at++ = '\r';
      *at++ = '\n';
      if (i < index.Count() && index.EntryAt(i).Topic == topic) {
        output.Put(std::string_view(head, static_cast<std::size_t>(at - head)));
        keywords.clear();
        for (; i < index.Count() && index.EntryAt(i).Topic == topic; ++i) {
          keywords += std::string_view(".KEYWORDS ");
          keywords += WithStandIns(index.NameOf(index.EntryAt(i)), kStandIns, shown);
          keywords += std::string_view("\r\n");
        }
        keywords += kListStart;
        output.Put(keywords);
      } else {
        std::memcpy(at, kListStart.data(), kListStart.size());
        at += kListStart.size();
        output.Put(std::string_view(head, static_cast<std::size_t>(at - head)));
      }
      output.PutStored(*Text, offset, length);
      output.Put("\r\n.ENDPAR\r\n.END-ENTRY\r\n");
    }
    ReportProgress(written);
  }
  WriteStatus result = output.Finish();

  index.SortIn(SortByName, Random());
  return result;
}

}  // namespace unitdocs
