#include "writers/tex/tex_help_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "storage/text_stream.h"
#include "symbols/scope.h"
#include "symbols/symbol.h"
#include "util/strings.h"

namespace unitdocs {

namespace {
// The driver's contents topic, which opens the document.
constexpr std::int32_t kContentsTopic = 2;

// Kind codes of a member's sort key.
constexpr char kNoKind = 0;
constexpr char kFieldKind = 1;
constexpr char kMethodKind = 2;
constexpr char kOtherKind = 3;

/// The topic number in decimal after "ref".
void AppendRef(std::int32_t topic, std::string& text) {
  char ref[16] = {'r', 'e', 'f'};
  auto end = std::to_chars(ref + 3, ref + sizeof ref, topic).ptr;
  text.append(ref, end);
}

char MemberKindCode(const Symbol& symbol) {
  std::uint8_t kind = symbol.Kind;
  if (kind == KindAlias) {
    const Symbol* target = static_cast<const AliasSymbol&>(symbol).Target;
    if (target != nullptr) kind = target->Kind;
  }
  if (kind == KindVar || kind == KindVariantTag) return kFieldKind;
  // Codes 14 to 17 count as routines too, though no symbol is given them.
  if (kind == KindRoutine || (kind >= 14 && kind <= 17)) return kMethodKind;
  return kOtherKind;
}

struct KeyParts {
  std::string_view Group;
  char Kind = kNoKind;
  std::string_view Item;
};

KeyParts SplitKey(std::string_view key) {
  KeyParts parts;
  std::size_t zero = key.find('\0');
  parts.Group = key.substr(0, zero);
  if (zero != std::string_view::npos && zero + 1 < key.size()) {
    parts.Kind = key[zero + 1];
    parts.Item = key.substr(zero + 2);
  }
  return parts;
}

const char* KindName(char kind) {
  switch (kind) {
    case kFieldKind: return "Fields";
    case kMethodKind: return "Methods";
    case kOtherKind: return "Other";
    default: return "";
  }
}
}  // namespace

void TexTopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  const TexText where = NoWrap ? TexText::Unwrapped : TexText::Wrapped;
  switch (TexTextNeedsOf(s, where)) {
    case TexTextNeeds::Nothing:
      TopicWriter::WriteText(s);
      return;
    case TexTextNeeds::Escaping:
      // ASCII converts to itself: the pieces come straight from s.
      for (;;) {
        char piece[TexAsciiPieceRoom];
        const std::size_t length = EscapeAsciiTexPiece(s, where, piece);
        TopicWriter::WriteText(std::string_view(piece, length));
        if (s.empty()) return;
        TopicWriter::WriteLine("");
      }
    case TexTextNeeds::Conversion:
      break;
  }
  std::string_view text = converter_.Convert(s);
  for (;;) {
    piece_.clear();
    EscapeTexPiece(text, where, piece_);
    TopicWriter::WriteText(piece_);
    if (text.empty()) break;
    TopicWriter::WriteLine("");
  }
}

void TexTopicWriter::WriteLine(std::string_view s) {
  WriteText(s);
  if (NoWrap) {
    // "\newline" alone on a line would have no line to end.
    if (AtLineStart) TopicWriter::WriteText("\\fs");
    TopicWriter::WriteText("\\newline");
  }
  TopicWriter::WriteLine("");
}

void TexTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  constexpr std::string_view kStart = "\\keyword{", kMiddle = "}{}{ref";
  // The end: "}{}{ref", the topic number and "}".
  char end[24];
  std::memcpy(end, kMiddle.data(), kMiddle.size());
  char* last = std::to_chars(end + kMiddle.size(), end + sizeof end - 1, topic).ptr;
  *last++ = '}';
  const std::size_t endLength = static_cast<std::size_t>(last - end);
  // Most link texts are names that need no escape: then the link is one write.
  if (IsPlainTexPiece(text, NoWrap ? TexText::Unwrapped : TexText::Wrapped)) {
    char link[kStart.size() + TexPieceLength + sizeof end];
    std::memcpy(link, kStart.data(), kStart.size());
    if (!text.empty()) std::memcpy(link + kStart.size(), text.data(), text.size());
    std::memcpy(link + kStart.size() + text.size(), end, endLength);
    TopicWriter::WriteText(std::string_view(link, kStart.size() + text.size() + endLength));
    return;
  }
  TopicWriter::WriteText(kStart);
  WriteText(text);
  TopicWriter::WriteText(std::string_view(end, endLength));
}

void TexTopicWriter::SetEmphasis(bool on) {
  std::uint8_t before = EmphasisDepth;
  TextTopicWriter::SetEmphasis(on);
  if (on) {
    TopicWriter::WriteText("{\\em ");
  } else if (before != 0) {
    // An unbalanced close would break the document; it writes nothing.
    TopicWriter::WriteText("}");
  }
}

void TexTopicWriter::WriteHeading(std::string_view s) { OpenBlock(BlockList, s); }

void TexTopicWriter::EndList() { CloseBlock(BlockList); }

void TexTopicWriter::ToggleWrap() {
  NoWrap = !NoWrap;
  if (!AtLineStart) TopicWriter::WriteLine("");
  if (NoWrap) {
    OpenBlock(BlockUnwrapped, {});
  } else {
    CloseBlock(BlockUnwrapped);
  }
}

void TexTopicWriter::ToggleMarked() {
  Marked = !Marked;
  if (Marked) {
    OpenBlock(BlockMarked, {});
  } else {
    CloseBlock(BlockMarked);
  }
}

void TexTopicWriter::CloseLists() {
  while (!blocks_.empty()) CloseBlock(blocks_.back());
}

void TexTopicWriter::WriteBlockMarkup(Block block, bool begin, std::string_view heading) {
  // Emphasis is a brace group, which an environment must not cross.
  for (std::uint8_t i = 0; i < EmphasisDepth; ++i) TopicWriter::WriteText("}");
  switch (block) {
    case BlockList:
      if (begin) {
        TopicWriter::WriteText("\\begin{helptopic}{}{}{}{");
        WriteText(heading);
        TopicWriter::WriteText("}");
      } else {
        TopicWriter::WriteText("\\end{helptopic}");
      }
      break;
    case BlockMarked:
      TopicWriter::WriteText(begin ? "\\begin{markedblock}" : "\\end{markedblock}");
      break;
    case BlockUnwrapped:
      TopicWriter::WriteText(begin ? "\\begin{unwrapped}" : "\\end{unwrapped}");
      break;
  }
  EndMarkupLine();
  for (std::uint8_t i = 0; i < EmphasisDepth; ++i) TopicWriter::WriteText("{\\em ");
}

void TexTopicWriter::OpenBlock(Block block, std::string_view heading) {
  WriteBlockMarkup(block, true, heading);
  blocks_.push_back(block);
}

bool TexTopicWriter::CloseBlock(Block block) {
  std::size_t at = blocks_.size();
  while (at > 0 && blocks_[at - 1] != block) --at;
  if (at == 0) return false;
  --at;
  for (std::size_t i = blocks_.size(); i > at; --i) WriteBlockMarkup(blocks_[i - 1], false, {});
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < blocks_.size(); ++i) WriteBlockMarkup(blocks_[i], true, {});
  return true;
}

void TexTopicWriter::EndMarkupLine() { TopicWriter::WriteLine(""); }

std::unique_ptr<TexHelpWriter> TexHelpWriter::Create(const WriterServices& services,
                                                     std::unique_ptr<Utf8Converter> converter) {
  if (!converter) converter.reset(new (std::nothrow) Utf8Converter(CodePage437));
  if (!converter || !converter->IsOpen()) return nullptr;
  std::unique_ptr<TexHelpWriter> writer(new (std::nothrow) TexHelpWriter(services, std::move(converter)));
  if (!writer || !writer->Constructed()) return nullptr;
  return writer;
}

std::unique_ptr<TopicWriter> TexHelpWriter::NewTopic(std::int32_t topic, Symbol* symbol) {
  if (std::unique_ptr<TextTopicWriter> kept = TakeKeptWriter(topic, symbol)) {
    static_cast<TexTopicWriter&>(*kept).ForgetBlocks();  // the only writers kept here are this format's
    return kept;
  }
  std::unique_ptr<Stream> buffer = NewTopicBuffer();
  if (!buffer) return nullptr;
  std::unique_ptr<TexTopicWriter> writer(new (std::nothrow)
                                             TexTopicWriter(topic, symbol, std::move(buffer), *converter_));
  if (writer) KeepAfterClosing(*writer);
  return writer;
}

void TexHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  // A writer this one made is a TeX topic writer; any other is asked.
  TopicWriter* given = writer.get();
  auto* tex = given != nullptr && given->Keeper == this ? static_cast<TexTopicWriter*>(given)
                                                        : dynamic_cast<TexTopicWriter*>(given);
  if (tex != nullptr) {
    CloseMarkup(*tex);
    tex->CloseLists();
  }
  TextHelpWriter::CloseTopic(std::move(writer));
}

std::string TexHelpWriter::SortKey(const TopicRecord& record) {
  std::string key;
  AppendSortKey(record, key);
  return key;
}

void TexHelpWriter::AppendSortKey(const TopicRecord& record, std::string& key) {
  const Symbol* symbol = record.Symbol;
  if (symbol == nullptr) {
    std::string described = DescribeTopic(record.Topic);
    key += described;
    key += '\0';
    key += '\0';
    key += described;
    return;
  }
  std::string_view name = Names().NameText(symbol->NameId);
  const Symbol* owner = symbol->Owner() != nullptr ? symbol->Owner()->OwnerSymbol : nullptr;
  if (owner != nullptr && (owner->Kind == KindType || owner->Kind == KindRecord || owner->Kind == KindObject)) {
    key += Names().NameText(owner->NameId);
    key += '\0';
    key += MemberKindCode(*symbol);
    key += name;
  } else {
    key += name;
    key += '\0';
    key += '\0';
    key += name;
  }
}

std::string_view TexHelpWriter::UnitOf(const TopicRecord& record) const {
  return Names().NameText(UnitNameOf(record));
}

NameId TexHelpWriter::UnitNameOf(const TopicRecord& record) const {
  const Scope* scope = record.Symbol != nullptr ? record.Symbol->Owner() : nullptr;
  while (scope != nullptr && scope->OwnerSymbol != nullptr) {
    const Symbol* owner = scope->OwnerSymbol;
    if (owner->Kind == KindUnit) return owner->NameId;
    scope = owner->Owner();
  }
  return NoName;
}

void TexHelpWriter::SortTopics(std::vector<SortedTopic>& sorted, std::string& keys) {
  const std::size_t count = static_cast<std::size_t>(Topics.Count());
  // The keys back to back in keys, compared bytewise on UpperChar: the order
  // without regard to case. Their first sixteen bytes, upper-cased,
  // zero-padded and read as two big-endian numbers, settle most comparisons
  // without reaching the text (members share the owner's name at the start).
  constexpr std::size_t kPrefix = 16;
  struct Slot {
    std::uint64_t Prefix[2];
    std::uint32_t Index;  // in closing order
    std::uint32_t Length;
  };
  std::vector<TopicRecord*> records;
  std::vector<SortedTopic> byIndex;
  std::vector<Slot> slots;
  records.reserve(count);
  byIndex.reserve(count);
  slots.reserve(count);
  // Room for names of average length from the start: growing by copies
  // would touch fresh memory at each step.
  keys.clear();
  keys.reserve(count * 40);
  std::size_t contents = 0;  // the contents topic's slots, which come first
  for (TopicRecord* record : Topics) {
    const auto index = static_cast<std::uint32_t>(records.size());
    const std::size_t begin = keys.size();
    AppendSortKey(*record, keys);
    const std::string_view key = std::string_view(keys).substr(begin);
    // A symbol's name is the item of its key; any other item is looked up.
    const Symbol* symbol = record->Symbol;
    const NameId item =
        symbol != nullptr && symbol->NameId != NoName ? symbol->NameId : Names().Lookup(SplitKey(key).Item);
    byIndex.push_back(SortedTopic{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(key.size()), item,
                                  UnitNameOf(*record)});
    Slot slot{{0, 0}, index, static_cast<std::uint32_t>(key.size())};
    for (std::size_t i = 0; i < kPrefix; ++i) {
      std::uint64_t& part = slot.Prefix[i / 8];
      part = part << 8 | (i < key.size() ? static_cast<unsigned char>(UpperChar(key[i])) : 0u);
    }
    records.push_back(record);
    slots.push_back(slot);
    if (record->Topic == kContentsTopic) std::swap(slots[contents++], slots.back());
  }
  // Equal keys (one name declared in two units, a topic closed twice) keep
  // their closing order, so that every run gives the same file.
  const char* text = keys.data();
  const SortedTopic* at = byIndex.data();
  auto before = [text, at](const Slot& a, const Slot& b) {
    if (a.Prefix[0] != b.Prefix[0]) return a.Prefix[0] < b.Prefix[0];
    if (a.Prefix[1] != b.Prefix[1]) return a.Prefix[1] < b.Prefix[1];
    if (a.Length > kPrefix && b.Length > kPrefix) {
      const char* x = text + at[a.Index].KeyBegin;
      const char* y = text + at[b.Index].KeyBegin;
      for (std::uint32_t i = kPrefix, n = std::min(a.Length, b.Length); i < n; ++i) {
        if (x[i] == y[i]) continue;
        const auto cx = static_cast<unsigned char>(UpperChar(x[i])), cy = static_cast<unsigned char>(UpperChar(y[i]));
        if (cx != cy) return cx < cy;
      }
    }
    if (a.Length != b.Length) return a.Length < b.Length;
    return a.Index < b.Index;
  };
  std::sort(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(contents), before);
  std::sort(slots.begin() + static_cast<std::ptrdiff_t>(contents), slots.end(), before);
  sorted.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Slot& slot = slots[i];
    Topics.PutAt(static_cast<std::int32_t>(i), records[slot.Index]);
    sorted[i] = byIndex[slot.Index];
  }
}

void TexHelpWriter::AppendEscaped(std::string& out, std::string_view name) {
  if (IsPlainTexPiece(name, TexText::Name)) {
    out += name;
    return;
  }
  name = converter_->Convert(name);
  for (bool first = true; first || !name.empty(); first = false) {
    if (!first) out += "\r\n";
    EscapeTexPiece(name, TexText::Name, out);
  }
}

std::string_view TexHelpWriter::AmbiguityQualifier(NameId id, std::int32_t topic, const SharedNames& shared) const {
  // The entries of a topic stand together in the index's topic order, in
  // the index's order among themselves.
  const std::vector<SharedName>& entries = shared.Entries;
  std::vector<SharedName>::const_iterator at;
  if (topic >= 0 && static_cast<std::size_t>(topic) < shared.First.size()) {
    const std::int32_t first = shared.First[static_cast<std::size_t>(topic)];
    if (first < 0) return {};
    at = entries.begin() + first;
  } else {
    at = std::lower_bound(entries.begin(), entries.end(), topic,
                          [](const SharedName& entry, std::int32_t t) { return entry.Topic < t; });
  }
  for (; at != entries.end() && at->Topic == topic; ++at)
    if (at->Name == id) return IndexEntries->Names().NameText(at->Qualifier);
  return {};
}

WriteStatus TexHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  HelpFileText output(std::move(out));
  TextFile& file = output.File();
  file.WriteLine("\\documentstyle[makeidx,unitdocs]{article}");
  file.WriteLine("\\makeindex");
  file.WriteLine("\\begin{document}");

  // Which entries share a name is counted over the whole index beforehand:
  // in topic order such entries need not stand side by side.
  IndexEntryList& index = *IndexEntries;
  if (index.SortMode != SortByTopic) index.SortIn(SortByTopic, Random());
  SharedNames shared;
  {
    std::vector<std::int32_t> nameUses(static_cast<std::size_t>(Names().Count()), 0);
    auto counted = [&nameUses](NameId id) { return id >= 0 && static_cast<std::size_t>(id) < nameUses.size(); };
    for (const IndexEntry* entry : index)
      if (counted(entry->NameId)) ++nameUses[static_cast<std::size_t>(entry->NameId)];
    for (const IndexEntry* entry : index)
      if (counted(entry->NameId) && nameUses[static_cast<std::size_t>(entry->NameId)] >= 2)
        shared.Entries.push_back(SharedName{entry->Topic, entry->NameId, entry->QualifierId});
    // Topic numbers come densely from the run's counter: the first entry of
    // each is found by its number, up to a bound that keeps the map within a
    // few entries per topic; past it they are searched.
    const std::int64_t mapped = std::min<std::int64_t>(std::int64_t{HighestTopic} + 1, 4 * std::int64_t{Topics.Count()} + 1024);
    shared.First.assign(static_cast<std::size_t>(std::max<std::int64_t>(mapped, 0)), -1);
    for (std::size_t i = shared.Entries.size(); i-- > 0;) {
      const std::int32_t topic = shared.Entries[i].Topic;
      if (topic >= 0 && static_cast<std::size_t>(topic) < shared.First.size())
        shared.First[static_cast<std::size_t>(topic)] = static_cast<std::int32_t>(i);
    }
  }

  std::vector<SortedTopic> sorted;
  std::string keys;  // where the sorted keys are
  SortTopics(sorted, keys);
  auto keyOf = [&keys](const SortedTopic& topic) {
    return std::string_view(keys).substr(topic.KeyBegin, topic.KeyLength);
  };

  // Each topic's markup is composed in line and written in one piece.
  std::string line;
  std::string_view currentGroup;
  char lastKind = kNoKind;
  line = "\\begin{helpgrouping}{";
  if (Topics.Count() > 0) {
    currentGroup = SplitKey(keyOf(sorted[0])).Group;
    AppendEscaped(line, currentGroup);
    line += "}{";
    AppendEscaped(line, Names().NameText(sorted[0].UnitName));
  } else {
    line += "}{";
  }
  line += '}';
  file.Write(line);

  std::vector<bool> written(static_cast<std::size_t>(std::max(HighestTopic, 0)) + 1, false);
  const std::int32_t count = Topics.Count();
  // Where the stored text of each topic lies is found a few places ahead,
  // when its fetch is asked for, and kept until the topic is written.
  constexpr std::int32_t kAhead = 8;
  struct Stored {
    bool Found;
    std::uint32_t Length;
    std::int64_t Offset;
  };
  Stored ahead[kAhead + 1] = {};
  auto lookAhead = [&](std::int32_t at) {
    Stored& stored = ahead[at % (kAhead + 1)];
    stored.Found = FindStored(Topics.ItemAt(at)->Topic, stored.Offset, stored.Length);
    if (stored.Found) Text->Prefetch(stored.Offset, stored.Length);
  };
  for (std::int32_t at = 0; at < std::min(kAhead, count); ++at) lookAhead(at);
  for (std::int32_t i = 0; i < count; ++i) {
    // In this order records, keys and texts lie anywhere in memory: those of
    // the topics a few places on are fetched while this one is written.
    if (i + 16 < count) __builtin_prefetch(Topics.ItemAt(i + 16));
    if (i + kAhead < count) {
      lookAhead(i + kAhead);
      __builtin_prefetch(keys.data() + sorted[static_cast<std::size_t>(i + kAhead)].KeyBegin);
    }
    const TopicRecord& record = *Topics.ItemAt(i);
    const std::int32_t topic = record.Topic;
    const Stored& stored = ahead[i % (kAhead + 1)];
    const std::int64_t offset = stored.Offset;
    const std::uint32_t length = stored.Length;
    if (stored.Found) {
      const SortedTopic& sortedTopic = sorted[static_cast<std::size_t>(i)];
      KeyParts parts = SplitKey(keyOf(sortedTopic));
      line.clear();
      if (parts.Group != currentGroup) {
        line += "\\end{helpgrouping}\r\n\r\n\\begin{helpgrouping}{";
        AppendEscaped(line, parts.Group);
        line += "}{";
        AppendEscaped(line, Names().NameText(sortedTopic.UnitName));
        line += "}\r\n";
        currentGroup = parts.Group;
        lastKind = kNoKind;
      }
      line += "\r\n";
      const bool inRange = topic >= 0 && static_cast<std::size_t>(topic) < written.size();
      const std::string_view qualifier = AmbiguityQualifier(sortedTopic.ItemName, topic, shared);
      if (!inRange || !written[static_cast<std::size_t>(topic)]) {
        if (parts.Kind != lastKind) {
          line += "\\newgroup{";
          line += KindName(parts.Kind);
          line += "}\r\n";
          lastKind = parts.Kind;
        }
        line += "\\begin{helptopic}{";
        AppendEscaped(line, parts.Item);
        line += "}{";
        AppendEscaped(line, qualifier);
        line += "}{";
        AppendRef(topic, line);
        line += "}{";
        if (parts.Kind != kNoKind) AppendEscaped(line, parts.Item);
        line += "}\r\n";
        output.Put(line);
        output.PutStored(*Text, offset, length);
        output.Put("\\end{helptopic}\r\n");
        if (inRange) written[static_cast<std::size_t>(topic)] = true;
      } else {
        line += "\\reftopic{";
        AppendEscaped(line, parts.Item);
        line += "}{";
        AppendEscaped(line, qualifier);
        line += "}{";
        AppendRef(topic, line);
        line += "}\r\n";
        output.Put(line);
      }
    }
    ReportProgress(i);
  }
  file.WriteLine("\\end{helpgrouping}");
  file.WriteLine();
  file.WriteLine("\\printindex");
  file.WriteLine();
  file.WriteLine("\\end{document}");
  return output.Finish();
}

}  // namespace unitdocs
