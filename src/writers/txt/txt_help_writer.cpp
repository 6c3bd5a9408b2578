/*
 * Renders help topics as text with directives and control codes, and joins them into one output
 * file. The topic writer turns source text, links, emphasis and block switches into bytes in its
 * topic's buffer, keeping markup apart from source text. The file writer hands out these topic
 * writers, then walks the index in topic order, putting a head before each stored text and copying
 * that text unchanged.
 */
#include "writers/txt/txt_help_writer.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "storage/text_stream.h"
#include "util/strings.h"
#include "writers/base/stand_ins.h"

namespace unitdocs {

namespace {
constexpr char kEmphasis = 2;
constexpr char kMarkedBlock = 3;
constexpr char kLinkStart = 4;
constexpr char kLinkEnd = 5;
constexpr std::string_view kDashedLine = ";------------------------------------------";
// A topic's head in the file: the parts around its number and name.
constexpr std::string_view kHeadStart = "\r\n;------------------------------------------\r\n!TOPIC ";
constexpr std::string_view kHeadEnd = ";------------------------------------------\r\n";
// Keeps the dashed lines inside both head literals alike; substr(2) skips the CR LF that opens
// kHeadStart.
static_assert(kHeadStart.substr(2, kDashedLine.size()) == kDashedLine &&
              kHeadEnd.substr(0, kDashedLine.size()) == kDashedLine);
constexpr CharSet kStandIns = ControlBytes();
}  // namespace

void TxtTopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  if (AtLineStart && (s.front() == '!' || s.front() == ';')) WriteMarkup(" ");
  WriteWithStandIns(s, kStandIns, text_);
}

void TxtTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  // The link's start, topic, text and end in one piece where the text is
  // short, as names are; else the start and topic, then the rest.
  constexpr std::size_t kShortText = 64;
  // The longest short link takes 78 of these 80 bytes: the start byte, 11 characters for
  // -2147483648, a closing byte, 64 of text and the last closing byte.
  char link[16 + kShortText];
  link[0] = kLinkStart;
  char* end = std::to_chars(link + 1, link + 15, topic).ptr;
  *end++ = kLinkEnd;
  // A name of plain bytes is tested as it is copied.
  if (text.size() <= stand_ins_detail::kShortText &&
      stand_ins_detail::CopyShortPlain(text, reinterpret_cast<std::uint8_t*>(end))) {
    end += text.size();
    *end++ = kLinkEnd;
    WriteMarkup(std::string_view(link, static_cast<std::size_t>(end - link)));
    return;
  }
  // end still stands just after the number's closing byte, so whatever a failed short copy left
  // there is overwritten or never sent.
  const std::string_view shown = WithStandIns(text, kStandIns, text_);
  if (shown.size() <= kShortText) {
    std::memcpy(end, shown.data(), shown.size());
    end += shown.size();
    *end++ = kLinkEnd;
    WriteMarkup(std::string_view(link, static_cast<std::size_t>(end - link)));
    return;
  }
  WriteMarkup(std::string_view(link, static_cast<std::size_t>(end - link)));
  WriteMarkup(shown);
  WriteMarkup(std::string_view(&kLinkEnd, 1));
}

void TxtTopicWriter::SetEmphasis(bool on) {
  // The base call changes EmphasisDepth, so the old depth is taken first. Depths 0, 1, 2, 1, 0
  // give a byte at the first and last step only.
  std::uint8_t before = EmphasisDepth;
  TextTopicWriter::SetEmphasis(on);
  if (on ? before == 0 && EmphasisDepth == 1 : before == 1 && EmphasisDepth == 0)
    WriteMarkup(std::string_view(&kEmphasis, 1));
}

void TxtTopicWriter::ToggleWrap() {
  // Flipped first, so that the directive below names the new state.
  NoWrap = !NoWrap;
  if (!AtLineStart) WriteMarkupLine("");
  WriteMarkupLine("!LINE");
  WriteMarkupLine(NoWrap ? "!NOWRAP" : "!WRAP");
}

void TxtTopicWriter::ToggleMarked() {
  Marked = !Marked;
  WriteMarkup(std::string_view(&kMarkedBlock, 1));
}

std::unique_ptr<TxtHelpWriter> TxtHelpWriter::Create(const WriterServices& services) {
  std::unique_ptr<TxtHelpWriter> writer(new (std::nothrow) TxtHelpWriter(services));
  if (!writer || !writer->Constructed()) return nullptr;
  return writer;
}

std::unique_ptr<TopicWriter> TxtHelpWriter::NewTopic(std::int32_t topic, Symbol* symbol) {
  // A buffer is made only when no kept writer can take the topic.
  if (std::unique_ptr<TextTopicWriter> kept = TakeKeptWriter(topic, symbol)) return kept;
  std::unique_ptr<Stream> buffer = NewTopicBuffer();
  if (!buffer) return nullptr;
  std::unique_ptr<TxtTopicWriter> writer(new (std::nothrow) TxtTopicWriter(topic, symbol, std::move(buffer)));
  if (writer) KeepAfterClosing(*writer);
  return writer;
}

WriteStatus TxtHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  HelpFileText output(std::move(out));
  TextFile& file = output.File();
  file.Write("!WIDTH 78");

  IndexEntryList& index = *IndexEntries;
  index.SortIn(SortByTopic, Random());
  // The lines before a topic's text, put together in place: the fixed
  // pieces, the number, and the name (at most 255 bytes) with stand-ins.
  constexpr std::string_view kNoIndex = "\r\n!NOINDEX\r\n";
  constexpr std::string_view kMainIndex = "\r\n!INDEX 1\r\n";
  // The number needs at most 11 of its 12 places. The room for kNoIndex also fits kMainIndex,
  // which is 12 bytes long as well.
  char head[kHeadStart.size() + 12 + 1 + 255 + kNoIndex.size() + kHeadEnd.size()];
  // Stays in place for all entries; each one rewrites only what follows.
  std::memcpy(head, kHeadStart.data(), kHeadStart.size());
  std::string shown;  // a name with stand-ins, kept across entries
  std::int64_t offset = 0;
  std::uint32_t length = 0;
  for (std::int32_t i = 0; i < index.Count(); ++i) {
    const IndexEntry& entry = index.EntryAt(i);
    std::string_view name = index.NameOf(entry);
    std::int32_t topic = entry.Topic;
    if (FindStored(topic, offset, length)) {
      char* at = std::to_chars(head + kHeadStart.size(), head + kHeadStart.size() + 12, topic).ptr;
      *at++ = ' ';
      const std::string_view named = WithStandIns(name, kStandIns, shown);
      if (!named.empty()) std::memcpy(at, named.data(), named.size());
      at += named.size();
      // The empty name is tested first, so a main topic without a name gets "!NOINDEX".
      const std::string_view after = name.empty() ? kNoIndex : topic == MainTopic ? kMainIndex : std::string_view("\r\n");
      std::memcpy(at, after.data(), after.size());
      at += after.size();
      std::memcpy(at, kHeadEnd.data(), kHeadEnd.size());
      at += kHeadEnd.size();
      output.Put(std::string_view(head, static_cast<std::size_t>(at - head)));
      // Goes out as stored: the control bytes in it are markup by now.
      output.PutStored(*Text, offset, length);
    }
    ReportProgress(i);
  }
  WriteStatus result = output.Finish();

  // Name order comes back even when Finish reports a failure.
  index.SortIn(SortByName, Random());
  return result;
}

}  // namespace unitdocs
