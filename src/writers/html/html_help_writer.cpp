#include "writers/html/html_help_writer.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "collections/word_sort.h"
#include "storage/text_stream.h"
#include "symbols/scope.h"
#include "symbols/symbol.h"
#include "writers/html/html_escape.h"
#include "writers/html/html_page.h"

namespace unitdocs {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::int32_t kIndexChunk = 200;

void AppendNumber(std::int32_t number, std::string& text) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text.append(digits, end);
}

bool AllBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
}  // namespace

HtmlTopicWriter::HtmlTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text,
                                 Utf8Converter& converter)
    : TextTopicWriter(topic, symbol, std::move(text)), converter_(converter) {}

void HtmlTopicWriter::Raw(std::string_view markup) { Text->Write(markup.data(), markup.size()); }

void HtmlTopicWriter::AppendText(std::string_view s) { AppendHtmlText(converter_.Convert(s), piece_); }

void HtmlTopicWriter::CloseBlock() {
  if (bold_) Raw("</b>");
  bold_ = false;
  if (block_ == Paragraph) Raw("</p>\r\n");
  if (block_ == Preformatted) Raw("</pre>\r\n");
  block_ = NoBlock;
  declaration_ = false;
  blockEnded_ = false;
}

void HtmlTopicWriter::BeginText() {
  if (blockEnded_) CloseBlock();
  if (block_ == NoBlock) {
    if (Unwrapped()) {
      Raw(inList_ ? "<pre class=\"list\">" : "<pre>");
      block_ = Preformatted;
    } else if (EmphasisDepth > 0) {
      // The parser emphasises a declaration's source text, and the
      // continuation lines of a name list, which keep their indentation.
      Raw("<pre class=\"decl\">");
      Raw(heldBlanks_);
      block_ = Preformatted;
      declaration_ = true;
    } else {
      Raw("<p>");
      block_ = Paragraph;
    }
    heldBlanks_.clear();
  }
  if (EmphasisDepth > 0 && !bold_) {
    Raw("<b>");
    bold_ = true;
  }
}

void HtmlTopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  AtLineStart = false;
  if ((block_ == NoBlock || blockEnded_) && !Unwrapped() && AllBlanks(s)) {
    heldBlanks_ += s;  // shown only if a declaration follows
    return;
  }
  BeginText();
  piece_.clear();
  AppendText(s);
  Raw(piece_);
}

void HtmlTopicWriter::WriteLine(std::string_view s) {
  const bool emptyLine = s.empty() && AtLineStart;
  WriteText(s);
  AtLineStart = true;
  heldBlanks_.clear();
  if (block_ == NoBlock || blockEnded_) return;
  if (block_ == Paragraph && emptyLine) {
    blockEnded_ = true;
  } else {
    // Bold is closed at each line end and opened again, so that a block
    // cut off after a line never holds an open <b>.
    if (bold_) Raw("</b>");
    bold_ = false;
    Raw(kLineEnd);
  }
}

void HtmlTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  AtLineStart = false;
  BeginText();
  piece_.assign("<a href=\"#");
  piece_ += HtmlLinkMark;
  AppendNumber(topic, piece_);
  piece_ += HtmlLinkMark;
  piece_ += "\">";
  AppendText(text);
  piece_ += "</a>";
  Raw(piece_);
}

void HtmlTopicWriter::SetEmphasis(bool on) {
  const std::uint8_t before = EmphasisDepth;
  TextTopicWriter::SetEmphasis(on);
  if (on || before != 1) return;
  if (bold_) Raw("</b>");
  bold_ = false;
  if (declaration_) blockEnded_ = true;
}

void HtmlTopicWriter::BreakParagraph() {
  if (block_ != NoBlock) blockEnded_ = true;
  heldBlanks_.clear();
  AtLineStart = true;
}

void HtmlTopicWriter::WriteHeading(std::string_view s) {
  CloseBlock();
  heldBlanks_.clear();
  piece_.assign("<h3>");
  AppendText(s);
  piece_ += "</h3>\r\n";
  Raw(piece_);
  inList_ = true;
  AtLineStart = true;
}

void HtmlTopicWriter::EndList() {
  if (block_ != NoBlock) blockEnded_ = true;
  inList_ = false;
}

void HtmlTopicWriter::ToggleWrap() {
  NoWrap = !NoWrap;
  if (block_ != NoBlock) blockEnded_ = true;
  heldBlanks_.clear();
}

void HtmlTopicWriter::ToggleMarked() {
  Marked = !Marked;
  CloseBlock();
  heldBlanks_.clear();
  Raw(Marked ? "<div class=\"marked\">\r\n" : "</div>\r\n");
}

std::unique_ptr<HtmlHelpWriter> HtmlHelpWriter::Create(const WriterServices& services,
                                                       std::unique_ptr<Utf8Converter> converter) {
  if (!converter) return nullptr;
  std::unique_ptr<HtmlHelpWriter> writer(new (std::nothrow) HtmlHelpWriter(services, std::move(converter)));
  if (!writer || !writer->Constructed()) return nullptr;
  return writer;
}

std::unique_ptr<TopicWriter> HtmlHelpWriter::NewTopic(std::int32_t topic, Symbol* symbol) {
  std::unique_ptr<Stream> buffer = NewTopicBuffer();
  if (!buffer) return nullptr;
  return std::unique_ptr<TopicWriter>(new (std::nothrow) HtmlTopicWriter(topic, symbol, std::move(buffer), *converter_));
}

void HtmlHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  if (!writer) return;
  CloseMarkup(*writer);
  if (auto* html = dynamic_cast<HtmlTopicWriter*>(writer.get())) html->CloseBlock();
  TextHelpWriter::CloseTopic(std::move(writer));
}

std::vector<std::string> HtmlHelpWriter::TopicAnchors() {
  std::vector<std::string> anchors(static_cast<std::size_t>(std::max(HighestTopic, 0)) + 1);
  const IndexEntryList& index = *IndexEntries;
  // The first index entry of each topic names the topics without a symbol
  // (the units').
  std::vector<std::int32_t> firstEntry(anchors.size(), -1);
  for (std::int32_t i = index.Count() - 1; i >= 0; --i) {
    std::int32_t topic = index.EntryAt(i).Topic;
    if (topic >= 0 && static_cast<std::size_t>(topic) < firstEntry.size()) firstEntry[topic] = i;
  }
  // The topics that got an anchor, with the hash of the anchor.
  std::vector<std::pair<std::size_t, std::int32_t>> named;
  std::vector<const Symbol*> path;
  for (const TopicRecord* record : Topics) {
    const std::int32_t topic = record->Topic;
    if (topic < 0 || static_cast<std::size_t>(topic) >= anchors.size() || !anchors[topic].empty()) continue;
    std::string anchor;
    if (topic == MainTopic) {
      anchor = "Contents";
    } else if (record->Symbol != nullptr) {
      // The qualified name: the unit, the records and objects, the name.
      path.clear();
      for (const Symbol* s = record->Symbol; s != nullptr && s->Kind != KindNamespace;
           s = s->Owner() != nullptr ? s->Owner()->OwnerSymbol : nullptr)
        path.push_back(s);
      for (auto s = path.rbegin(); s != path.rend(); ++s) {
        if (!anchor.empty()) anchor += '.';
        AppendAnchorName(Names().NameText((*s)->NameId), anchor);
      }
    } else if (firstEntry[topic] >= 0) {
      AppendAnchorName(index.NameOf(index.EntryAt(firstEntry[topic])), anchor);
    }
    if (anchor.empty()) {
      anchor = "topic";
      AppendNumber(topic, anchor);
    }
    named.emplace_back(std::hash<std::string>{}(anchor), topic);
    anchors[topic] = std::move(anchor);
  }
  // Equal hashes side by side, each run in topic order; in a run the first
  // of each name keeps it, the later ones are numbered. A numbered name
  // meets no other, since names hold no "~" of their own.
  using Named = std::pair<std::size_t, std::int32_t>;
  SortByWordInPlace(
      named.data(), named.size(), [](const Named& n) { return std::uint64_t{n.first}; },
      [](const Named& a, const Named& b) { return a.second < b.second; });
  for (std::size_t i = 0; i < named.size();) {
    std::size_t end = i + 1;
    while (end < named.size() && named[end].first == named[i].first) ++end;
    for (std::size_t k = i + 1; k < end; ++k) {
      std::string& anchor = anchors[named[k].second];
      std::int32_t earlier = 0;
      for (std::size_t j = i; j < k; ++j) {
        const std::string& other = anchors[named[j].second];
        // An earlier one may have been numbered already.
        if (other.compare(0, anchor.size(), anchor) == 0 && (other.size() == anchor.size() || other[anchor.size()] == '~'))
          ++earlier;
      }
      if (earlier == 0) continue;
      anchor += '~';
      AppendNumber(earlier + 1, anchor);
    }
    i = end;
  }
  return anchors;
}

void HtmlHelpWriter::WriteTopicText(TextFile& file, TopicWriter& reader, const std::vector<std::string>& anchors) {
  Stream& text = *reader.Text;
  // A store that failed tells no size (-1); the failure is reported with the file.
  stored_.resize(static_cast<std::size_t>(std::max<std::int64_t>(text.GetSize(), 0)));
  text.Seek(0);
  text.Read(stored_.data(), stored_.size());
  std::string_view rest = stored_;
  for (;;) {
    std::size_t mark = rest.find(HtmlLinkMark);
    if (mark == std::string_view::npos) break;
    std::size_t end = rest.find(HtmlLinkMark, mark + 1);
    if (end == std::string_view::npos) break;
    std::int32_t topic = 0;
    std::from_chars(rest.data() + mark + 1, rest.data() + end, topic);
    const bool stored = topic >= 0 && static_cast<std::size_t>(topic) < anchors.size() && !anchors[topic].empty();
    if (stored) {
      file.Write(rest.substr(0, mark));
      file.Write(anchors[topic]);
      rest.remove_prefix(end + 1);
    } else {
      // '<a href="#' before the mark and '">' after it: an <a> without a
      // target is no link.
      constexpr std::string_view kHref = " href=\"#";
      file.Write(rest.substr(0, mark - std::min(mark, kHref.size())));
      rest.remove_prefix(std::min(rest.size(), end + 2));
    }
  }
  file.Write(rest);
}

WriteStatus HtmlHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  const std::vector<std::string> anchors = TopicAnchors();
  IndexEntryList& index = *IndexEntries;
  // Topic order, each topic once: the first record of every stored topic.
  std::vector<bool> stored(anchors.size(), false);
  for (const TopicRecord* record : Topics)
    if (record->Topic >= 0 && static_cast<std::size_t>(record->Topic) < stored.size()) stored[record->Topic] = true;

  HelpFileText output(std::move(out));
  TextFile& file = output.File();

  // The page's title: the file's name, which qualifies the contents entry,
  // without the folders of the path it was written to.
  std::string title;
  for (std::int32_t i = 0; i < index.Count() && title.empty(); ++i) {
    if (index.EntryAt(i).Topic != MainTopic) continue;
    std::string_view name = index.QualifierOf(index.EntryAt(i));
    std::size_t folder = name.find_last_of("/\\");
    AppendText(folder == std::string_view::npos ? name : name.substr(folder + 1), title);
  }
  if (title.empty()) title = "Help";
  WritePageHead(file, title);

  // The index, in name order, in lists of kIndexChunk entries: the browser
  // lays out only the lists in view.
  file.WriteLine("<div id=\"entries\">");
  std::int32_t listed = 0;
  for (std::int32_t i = 0; i < index.Count(); ++i) {
    const IndexEntry& entry = index.EntryAt(i);
    if (entry.Topic < 0 || static_cast<std::size_t>(entry.Topic) >= stored.size() || !stored[entry.Topic]) continue;
    if (listed % kIndexChunk == 0) file.WriteLine(listed == 0 ? "<ul>" : "</ul>\r\n<ul>");
    ++listed;
    line_.assign("<li><a href=\"#");
    line_ += anchors[entry.Topic];
    line_ += "\">";
    AppendText(index.NameOf(entry), line_);
    line_ += "</a>";
    if (entry.QualifierId != NoName) {
      line_ += " <i>";
      AppendText(index.QualifierOf(entry), line_);
      line_ += "</i>";
    }
    line_ += "</li>";
    file.WriteLine(line_);
  }
  file.WriteLine(listed == 0 ? "</div>" : "</ul>\r\n</div>");
  WritePageMiddle(file);

  std::int32_t written = 0;
  for (std::size_t topic = 0; topic < stored.size(); ++topic) {
    if (!stored[topic]) continue;
    std::unique_ptr<TopicWriter> reader = ReopenTopic(static_cast<std::int32_t>(topic));
    if (!reader) continue;
    line_.assign("<section id=\"");
    line_ += anchors[topic];
    line_ += "\">";
    file.WriteLine(line_);
    WriteTopicText(file, *reader, anchors);
    output.NoteRead(*reader);
    file.WriteLine("</section>");
    ReportProgress(++written);
  }
  WritePageTail(file);
  return output.Finish();
}

}  // namespace unitdocs
