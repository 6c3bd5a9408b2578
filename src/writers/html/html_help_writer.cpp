#include "writers/html/html_help_writer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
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

void Add(std::string& out, std::string_view s) { out.append(s); }
void Add(PageText& out, std::string_view s) { out.Append(s); }
std::size_t SizeOf(const std::string& out) { return out.size(); }
std::size_t SizeOf(const PageText& out) { return out.Size(); }

template <class Out>
void AppendNumber(std::int32_t number, Out& out) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Add(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool AllBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
}  // namespace

HtmlTopicWriter::HtmlTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text,
                                 Utf8Converter& converter)
    : TextTopicWriter(topic, symbol, std::move(text)), converter_(converter) {}

void HtmlTopicWriter::Raw(std::string_view markup) { Append(markup); }

void HtmlTopicWriter::ForgetBlocks() {
  block_ = NoBlock;
  declaration_ = false;
  bold_ = false;
  blockEnded_ = false;
  inList_ = false;
  heldBlanks_.clear();
}

bool HtmlTopicWriter::AppendAsIs(std::string_view s) {
  std::uint8_t* to = Gathering != nullptr ? Gathering->RoomFor(s.size()) : nullptr;
  if (to == nullptr) {
    if (!HtmlTextStaysAsIs(s)) return false;
    Append(s);
    return true;
  }
  if (!CopyIfStaysAsIs(s, reinterpret_cast<char*>(to))) return false;
  Gathering->Took(s.size());
  return true;
}

void HtmlTopicWriter::AppendText(std::string_view s) {
  if (HtmlTextStaysAsIs(s)) {
    piece_.append(s);
  } else {
    AppendHtmlText(converter_.Convert(s), piece_);
  }
}

void HtmlTopicWriter::CloseBlock() {
  if (bold_) Raw("</b>");
  bold_ = false;
  if (block_ == Paragraph) Raw("</p>\r\n");
  if (block_ == Preformatted) Raw("</pre>\r\n");
  block_ = NoBlock;
  declaration_ = false;
  blockEnded_ = false;
}

void HtmlTopicWriter::OpenForText() {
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
  if (AppendAsIs(s)) return;
  piece_.clear();
  AppendHtmlText(converter_.Convert(s), piece_);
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
  // '<a href="#', the marked number, '">', the text and "</a>".
  constexpr std::string_view kOpen = "<a href=\"#\x01";
  static_assert(kOpen.back() == HtmlLinkMark);
  constexpr std::string_view kClose = "</a>";
  constexpr std::size_t kNumber = 11;  // the most digits and sign of a topic number
  // Most links show a name that stays as it is: the whole link goes
  // straight into the gathering buffer.
  const std::size_t most = kOpen.size() + kNumber + 3 + text.size() + kClose.size();
  if (std::uint8_t* room = Gathering != nullptr ? Gathering->RoomFor(most) : nullptr) {
    char* const start = reinterpret_cast<char*>(room);
    std::memcpy(start, kOpen.data(), kOpen.size());
    char* end = std::to_chars(start + kOpen.size(), start + kOpen.size() + kNumber, topic).ptr;
    *end++ = HtmlLinkMark;
    *end++ = '"';
    *end++ = '>';
    if (CopyIfStaysAsIs(text, end)) {
      end += text.size();
      std::memcpy(end, kClose.data(), kClose.size());
      Gathering->Took(static_cast<std::size_t>(end + kClose.size() - start));
      return;
    }
  }
  // Else the head is made in place and set at once.
  char head[kOpen.size() + 16];
  std::memcpy(head, kOpen.data(), kOpen.size());
  char* end = std::to_chars(head + kOpen.size(), head + sizeof head - 3, topic).ptr;
  *end++ = HtmlLinkMark;
  *end++ = '"';
  *end++ = '>';
  piece_.assign(head, end);
  AppendText(text);
  piece_ += kClose;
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
  if (std::unique_ptr<TextTopicWriter> kept = TakeKeptWriter(topic, symbol)) {
    static_cast<HtmlTopicWriter&>(*kept).ForgetBlocks();  // the only writers kept here are this format's
    return kept;
  }
  std::unique_ptr<Stream> buffer = NewTopicBuffer();
  if (!buffer) return nullptr;
  std::unique_ptr<HtmlTopicWriter> writer(new (std::nothrow)
                                              HtmlTopicWriter(topic, symbol, std::move(buffer), *converter_));
  if (writer) KeepAfterClosing(*writer);
  return writer;
}

void HtmlHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  if (!writer) return;
  CloseMarkup(*writer);
  // A writer this one made is an HTML topic writer; any other is asked.
  TopicWriter* given = writer.get();
  auto* html = given->Keeper == this ? static_cast<HtmlTopicWriter*>(given) : dynamic_cast<HtmlTopicWriter*>(given);
  if (html != nullptr) html->CloseBlock();
  TextHelpWriter::CloseTopic(std::move(writer));
}

void HtmlHelpWriter::PrepareAnchors() {
  // The index settles its order at the first look, and the memory its sort
  // takes (its ranks of the names too: nothing sorts again before the page
  // is written) is free again before the tables here take theirs.
  const IndexEntryList& index = *IndexEntries;
  if (index.Count() > 0) index.EntryAt(0);
  index.ReleaseNameRanks();
  const std::size_t topics = static_cast<std::size_t>(std::max(HighestTopic, 0)) + 1;
  anchorOf_.assign(topics, 0);
  numbered_.clear();
  // The first index entry of each topic names the topics without a symbol
  // (the units').
  for (std::int32_t i = index.Count() - 1; i >= 0; --i) {
    std::int32_t topic = index.EntryAt(i).Topic;
    if (topic >= 0 && static_cast<std::size_t>(topic) < topics) anchorOf_[topic] = kEntryBit | static_cast<std::uint32_t>(i);
  }
  // The first record of each topic tells its symbol.
  std::size_t stored = 0;
  {
    std::vector<bool> seen(topics, false);
    for (std::int32_t i = 0; i < Topics.Count(); ++i) {
      const TopicRecord* record = Topics.ItemAt(i);
      const std::int32_t topic = record->Topic;
      if (topic < 0 || static_cast<std::size_t>(topic) >= topics || seen[topic]) continue;
      seen[topic] = true;
      ++stored;
      if (record->Symbol != nullptr) {
        anchorOf_[topic] = static_cast<std::uint32_t>(i) + 1;
      } else if (anchorOf_[topic] == 0) {
        anchorOf_[topic] = kNoSource;
      }
    }
    for (std::size_t topic = 0; topic < topics; ++topic)
      if (!seen[topic]) anchorOf_[topic] = 0;
  }
  auto hashOf = [this](std::size_t topic) { return BaseAnchorHash(static_cast<std::int32_t>(topic)); };
  // The ids that may be shared: each id's hash marks a bit of once, or of
  // twice when that bit of once is marked already. A topic whose bit is
  // marked twice is one in about nine, and only those are sorted below.
  // The hashes are kept meanwhile in the order of the stored topics; they
  // take the room that the index's sort has just given back.
  std::size_t bits = 64;
  while (bits < stored * 8) bits *= 2;
  std::vector<bool> twice(bits, false);
  std::vector<std::uint32_t> hashes;
  hashes.reserve(stored);
  {
    std::vector<bool> once(bits, false);
    for (std::size_t topic = 0; topic < topics; ++topic) {
      if (anchorOf_[topic] == 0) continue;
      const std::uint32_t hash = hashOf(topic);
      hashes.push_back(hash);
      const std::size_t bit = hash & (bits - 1);
      if (once[bit]) twice[bit] = true;
      once[bit] = true;
    }
  }
  // Each of those as one word: 32 bits of its id's hash above the topic
  // number. Sorted, equal hashes stand side by side, each run in topic
  // order; in a run the first of each id keeps it, the later ones are
  // numbered. A numbered id meets no other, since names hold no "~".
  std::vector<std::uint64_t> keys;
  for (std::size_t topic = 0, k = 0; topic < topics; ++topic) {
    if (anchorOf_[topic] == 0) continue;
    const std::uint32_t hash = hashes[k++];
    if (twice[hash & (bits - 1)]) keys.push_back((std::uint64_t{hash} << 32) | topic);
  }
  std::vector<std::uint32_t>().swap(hashes);
  SortByWordInPlace(
      keys.data(), keys.size(), [](std::uint64_t k) { return k; },
      [](std::uint64_t a, std::uint64_t b) { return a < b; });
  auto topicOf = [](std::uint64_t key) { return static_cast<std::int32_t>(key & 0xFFFFFFFFu); };
  std::string other;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t end = i + 1;
    while (end < keys.size() && (keys[end] >> 32) == (keys[i] >> 32)) ++end;
    for (std::size_t k = i + 1; k < end; ++k) {
      anchor_.clear();
      AppendBaseAnchor(topicOf(keys[k]), anchor_);
      std::int32_t earlier = 0;
      for (std::size_t j = i; j < k; ++j) {
        other.clear();
        AppendBaseAnchor(topicOf(keys[j]), other);
        if (other == anchor_) ++earlier;
      }
      if (earlier != 0) {
        numbered_.emplace_back(topicOf(keys[k]), earlier + 1);
        anchorOf_[topicOf(keys[k])] |= kNumberedBit;
      }
    }
    i = end;
  }
  std::sort(numbered_.begin(), numbered_.end());
}

template <class Out>
void HtmlHelpWriter::AppendName(std::string_view name, Out& out) {
  if (AnchorNameStaysAsIs(name)) {
    Add(out, name);
    return;
  }
  escaped_.clear();
  AppendAnchorName(name, escaped_);
  Add(out, escaped_);
}

template <class Out>
void HtmlHelpWriter::AppendBaseAnchor(std::int32_t topic, Out& out) {
  if (topic == MainTopic) {
    Add(out, "Contents");
    return;
  }
  const std::size_t from = SizeOf(out);
  const std::uint32_t source = anchorOf_[topic] & ~kNumberedBit;
  if (source == kNoSource) {
    // Named by its number below.
  } else if ((source & kEntryBit) != 0) {
    const IndexEntryList& index = *IndexEntries;
    AppendName(index.NameOf(index.EntryAt(static_cast<std::int32_t>(source & kSourceMask))), out);
  } else {
    // The qualified name: the unit, the records and objects, the name.
    const Symbol* symbol = Topics.ItemAt(static_cast<std::int32_t>(source - 1))->Symbol;
    if (symbol->Kind != KindNamespace) {
      Add(out, ScopePrefix(symbol->Owner()));
      AppendName(Names().NameText(symbol->NameId), out);
    }
  }
  if (SizeOf(out) == from) {
    Add(out, "topic");
    AppendNumber(topic, out);
  }
}

namespace {

// A hash of an id fed in pieces: the bytes one by one, so that the pieces
// may fall anywhere, then mixed.
constexpr std::uint64_t kIdHashStart = 0xCBF29CE484222325u;
std::uint64_t HashIdBytes(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
  return hash;
}
std::uint32_t FinishIdHash(std::uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

std::uint32_t HtmlHelpWriter::BaseAnchorHash(std::int32_t topic) {
  // The bytes of AppendBaseAnchor, but a symbol's id is not made: its
  // scope's prefix is hashed once, and its name is hashed where it lies.
  const std::uint32_t source = anchorOf_[topic] & ~kNumberedBit;
  if (topic != MainTopic && source != kNoSource && (source & kEntryBit) == 0) {
    const Symbol* symbol = Topics.ItemAt(static_cast<std::int32_t>(source - 1))->Symbol;
    if (symbol->Kind != KindNamespace) {
      const ScopeSlot* slot = ScopeSlotOf(symbol->Owner());
      const std::string_view name = Names().NameText(symbol->NameId);
      if ((slot != nullptr && !slot->Prefix.empty()) || !name.empty()) {
        const std::uint64_t hash = slot != nullptr ? slot->PrefixHash : kIdHashStart;
        if (AnchorNameStaysAsIs(name)) return FinishIdHash(HashIdBytes(hash, name));
        anchor_.clear();
        AppendAnchorName(name, anchor_);
        return FinishIdHash(HashIdBytes(hash, anchor_));
      }
    }
  }
  anchor_.clear();
  AppendBaseAnchor(topic, anchor_);
  return FinishIdHash(HashIdBytes(kIdHashStart, anchor_));
}

std::string_view HtmlHelpWriter::ScopePrefix(const Scope* scope) {
  const ScopeSlot* slot = ScopeSlotOf(scope);
  return slot != nullptr ? std::string_view(slot->Prefix) : std::string_view();
}

const HtmlHelpWriter::ScopeSlot* HtmlHelpWriter::ScopeSlotOf(const Scope* scope) {
  if (scope == lastScope_) return lastSlot_;
  lastScope_ = scope;
  lastSlot_ = nullptr;
  if (scope == nullptr || scope->OwnerSymbol == nullptr || scope->OwnerSymbol->Kind == KindNamespace) return nullptr;
  if (scopeSlots_.empty()) scopeSlots_.resize(kScopeSlots);
  const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(scope));
  ScopeSlot& slot = scopeSlots_[(at * 0x9E3779B97F4A7C15u) >> 53];
  static_assert(kScopeSlots == std::size_t{1} << 11);
  lastSlot_ = &slot;
  if (slot.Owner == scope) return &slot;
  slot.Owner = scope;
  slot.Prefix.clear();
  path_.clear();
  for (const Symbol* s = scope->OwnerSymbol; s != nullptr && s->Kind != KindNamespace;
       s = s->Owner() != nullptr ? s->Owner()->OwnerSymbol : nullptr)
    path_.push_back(s);
  for (auto s = path_.rbegin(); s != path_.rend(); ++s) {
    if (!slot.Prefix.empty()) slot.Prefix += '.';
    AppendAnchorName(Names().NameText((*s)->NameId), slot.Prefix);
  }
  if (!slot.Prefix.empty()) slot.Prefix += '.';
  slot.PrefixHash = HashIdBytes(kIdHashStart, slot.Prefix);
  return &slot;
}

template <class Out>
void HtmlHelpWriter::AppendAnchor(std::int32_t topic, Out& out) {
  AppendBaseAnchor(topic, out);
  if ((anchorOf_[topic] & kNumberedBit) == 0) return;
  auto at = std::lower_bound(numbered_.begin(), numbered_.end(), std::pair<std::int32_t, std::int32_t>(topic, 0));
  Add(out, "~");
  AppendNumber(at->second, out);
}

std::vector<std::string> HtmlHelpWriter::TopicAnchors() {
  PrepareAnchors();
  std::vector<std::string> anchors(anchorOf_.size());
  for (std::size_t topic = 0; topic < anchors.size(); ++topic)
    if (HasAnchor(static_cast<std::int32_t>(topic))) AppendAnchor(static_cast<std::int32_t>(topic), anchors[topic]);
  return anchors;
}

std::string_view HtmlHelpWriter::StoredText(HelpFileText& output, std::int64_t offset, std::uint32_t length) {
  // A failed read is reported with the file.
  if (offset >= windowStart_ && offset + length <= windowStart_ + static_cast<std::int64_t>(windowLength_))
    return std::string_view(window_.get() + (offset - windowStart_), length);
  if (length > kWindow) {
    stored_.resize(length);
    Text->Seek(offset);
    Text->Read(stored_.data(), stored_.size());
    output.NoteRead(*Text);
    return stored_;
  }
  if (!window_) window_ = std::make_unique<char[]>(kWindow);
  windowStart_ = offset;
  windowLength_ = static_cast<std::size_t>(std::min<std::int64_t>(kWindow, std::max<std::int64_t>(storeSize_ - offset, length)));
  Text->Seek(offset);
  Text->Read(window_.get(), windowLength_);
  output.NoteRead(*Text);
  return std::string_view(window_.get(), length);
}

void HtmlHelpWriter::WriteTopicText(std::string_view rest) {
  for (;;) {
    const std::size_t mark = rest.find(HtmlLinkMark);
    if (mark == std::string_view::npos) break;
    // The topic number, which NewTopic's writers give in plain decimal.
    std::size_t end = mark + 1;
    std::int64_t number = 0;
    while (end < rest.size() && end - mark <= 10 && rest[end] >= '0' && rest[end] <= '9')
      number = number * 10 + (rest[end++] - '0');
    std::int32_t topic = number <= INT32_MAX ? static_cast<std::int32_t>(number) : 0;
    if (end >= rest.size() || rest[end] != HtmlLinkMark) {
      end = rest.find(HtmlLinkMark, mark + 1);
      if (end == std::string_view::npos) break;
      topic = 0;
      std::from_chars(rest.data() + mark + 1, rest.data() + end, topic);
    }
    if (HasAnchor(topic)) {
      page_.Append(rest.substr(0, mark));
      AppendRecentAnchor(topic);
      rest.remove_prefix(end + 1);
    } else {
      // '<a href="#' before the mark and '">' after it: an <a> without a
      // target is no link.
      constexpr std::string_view kHref = " href=\"#";
      page_.Append(rest.substr(0, mark - std::min(mark, kHref.size())));
      rest.remove_prefix(std::min(rest.size(), end + 2));
    }
  }
  page_.Append(rest);
}

void HtmlHelpWriter::AppendRecentAnchor(std::int32_t topic) {
  LinkId& slot = linkIds_[static_cast<std::size_t>(topic) % kLinkIds];
  if (slot.Topic == topic) {
    page_.Append(std::string_view(slot.Text, slot.Length));
    return;
  }
  const std::size_t from = page_.Size();
  AppendAnchor(topic, page_);
  const std::size_t made = page_.Size() - from;
  if (made <= sizeof slot.Text) {
    slot.Topic = topic;
    slot.Length = static_cast<std::uint8_t>(made);
    std::memcpy(slot.Text, page_.View().data() + from, made);
  }
}

void HtmlHelpWriter::PutPage(HelpFileText& output, std::size_t atLeast) {
  if (page_.Size() < atLeast) return;
  output.Put(page_.View());
  page_.Clear();
}

WriteStatus HtmlHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  PrepareAnchors();
  linkIds_.assign(kLinkIds, LinkId{});
  IndexEntryList& index = *IndexEntries;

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
  page_.Clear();
  for (std::int32_t i = 0; i < index.Count(); ++i) {
    const IndexEntry& entry = index.EntryAt(i);
    if (!HasAnchor(entry.Topic)) continue;
    if (listed % kIndexChunk == 0) page_.Append(listed == 0 ? "<ul>\r\n" : "</ul>\r\n<ul>\r\n");
    ++listed;
    page_.Append("<li><a href=\"#");
    AppendAnchor(entry.Topic, page_);
    page_.Append("\">");
    AppendText(index.NameOf(entry), page_);
    page_.Append("</a>");
    if (entry.QualifierId != NoName) {
      page_.Append(" <i>");
      AppendText(index.QualifierOf(entry), page_);
      page_.Append("</i>");
    }
    page_.Append("</li>\r\n");
    PutPage(output, kPage);
  }
  PutPage(output, 0);
  file.WriteLine(listed == 0 ? "</div>" : "</ul>\r\n</div>");
  WritePageMiddle(file);

  // The topics were stored nearly in topic order: they are read back a
  // window of the store at a time.
  storeSize_ = TextSize();
  windowStart_ = 0;
  windowLength_ = 0;
  std::int32_t written = 0;
  for (std::int32_t topic = 0; static_cast<std::size_t>(topic) < anchorOf_.size(); ++topic) {
    if (!HasAnchor(topic)) continue;
    std::int64_t offset = 0;
    std::uint32_t length = 0;
    if (!FindStored(topic, offset, length)) continue;
    page_.Append("<section id=\"");
    AppendRecentAnchor(topic);
    page_.Append("\">\r\n");
    WriteTopicText(StoredText(output, offset, length));
    page_.Append("</section>\r\n");
    PutPage(output, kPage);
    ReportProgress(++written);
  }
  PutPage(output, 0);
  WritePageTail(file);
  return output.Finish();
}

}  // namespace unitdocs
