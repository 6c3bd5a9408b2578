#include "writers/tex/tex_help_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "collections/word_sort.h"
#include "platform/host_memory.h"
#include "storage/text_stream.h"
#include "symbols/scope.h"
#include "symbols/symbol.h"
#include "util/strings.h"
#include "writers/base/append_buffer.h"
#include "writers/tex/sorted_store_reads.h"

namespace unitdocs {

namespace {
// Kind codes of a member's sort key.
constexpr char kNoKind = 0;
constexpr char kFieldKind = 1;
constexpr char kMethodKind = 2;
constexpr char kOtherKind = 3;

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

/// The most bytes AppendRef appends.
constexpr std::size_t kRefRoom = 3 + 11;

/// "ref" and the topic number in decimal.
void AppendRef(AppendBuffer& line, std::int32_t topic) {
  char* to = line.Room(kRefRoom);
  std::memcpy(to, "ref", 3);
  line.Took(static_cast<std::size_t>(std::to_chars(to + 3, to + kRefRoom, topic).ptr - to));
}

/// The arguments that a topic's head and a reference to it share: "{item}{qualifier}{refN}".
void AppendTopicArguments(AppendBuffer& line, std::string_view item, std::string_view qualifier,
                          std::int32_t topic) {
  using namespace std::string_view_literals;
  line.AppendReserved("{"sv);
  line.AppendReserved(item);
  line.AppendReserved("}{"sv);
  line.AppendReserved(qualifier);
  line.AppendReserved("}{"sv);
  AppendRef(line, topic);
  line.AppendReserved("}"sv);
}

std::string_view KindName(char kind) {
  switch (kind) {
    case kFieldKind: return "Fields";
    case kMethodKind: return "Methods";
    case kOtherKind: return "Other";
    default: return "";
  }
}
}  // namespace

TexHelpWriter::KeyParts TexHelpWriter::SplitKey(std::string_view key) {
  KeyParts parts;
  std::size_t zero = key.find('\0');
  parts.Group = key.substr(0, zero);
  if (zero != std::string_view::npos && zero + 1 < key.size()) {
    parts.Kind = key[zero + 1];
    parts.Item = key.substr(zero + 2);
  }
  return parts;
}

void TexTopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  const TexText where = NoWrap ? TexText::Unwrapped : TexText::Wrapped;
  // Text up to a piece long is escaped straight into the gathering buffer
  // when it has room for the most that the text could need.
  if (s.size() <= TexPieceLength) {
    std::uint8_t* room = Gathering != nullptr ? Gathering->RoomFor(TexAsciiTextRoom(s.size())) : nullptr;
    if (room != nullptr) {
      const std::size_t length = EscapeAsciiTexText(s, where, reinterpret_cast<char*>(room));
      if (length != TexNeedsConversion) {
        AtLineStart = false;
        Gathering->Took(length);
        return;
      }
    }
  }
  WriteTextAside(s, where);
}

void TexTopicWriter::WriteTextAside(std::string_view s, TexText where) {
  switch (TexTextNeedsOf(s, where)) {
    case TexTextNeeds::Nothing:
      WriteMarkup(s);
      return;
    case TexTextNeeds::Escaping:
      // ASCII converts to itself: the pieces come straight from s.
      for (;;) {
        char piece[TexAsciiPieceRoom];
        const std::size_t length = EscapeAsciiTexPiece(s, where, piece);
        WriteMarkup(std::string_view(piece, length));
        if (s.empty()) return;
        WriteLineEnd();
      }
    case TexTextNeeds::Conversion:
      break;
  }
  std::string_view text = converter_.Convert(s);
  for (;;) {
    piece_.clear();
    EscapeTexPiece(text, where, piece_);
    WriteMarkup(piece_);
    if (text.empty()) break;
    WriteLineEnd();
  }
}

void TexTopicWriter::WriteLine(std::string_view s) {
  if (!s.empty()) WriteText(s);
  if (NoWrap) {
    // "\newline" alone on a line would have no line to end.
    WriteMarkup(AtLineStart ? std::string_view("\\fs\\newline") : std::string_view("\\newline"));
  }
  WriteLineEnd();
}

void TexTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  constexpr std::string_view kStart = "\\keyword{", kMiddle = "}{}{ref";
  // The end: "}{}{ref", the topic number and "}".
  constexpr std::size_t kEndRoom = kMiddle.size() + 12;
  auto writeEnd = [topic, kMiddle](char* at) {
    std::memcpy(at, kMiddle.data(), kMiddle.size());
    char* last = std::to_chars(at + kMiddle.size(), at + kEndRoom - 1, topic).ptr;
    *last++ = '}';
    return last;
  };
  // Most link texts are names, escaped with the link's start and end in one
  // go in the gathering buffer.
  const TexText where = NoWrap ? TexText::Unwrapped : TexText::Wrapped;
  if (text.size() <= TexPieceLength) {
    std::uint8_t* room =
        Gathering != nullptr ? Gathering->RoomFor(kStart.size() + TexAsciiTextRoom(text.size()) + kEndRoom) : nullptr;
    if (room != nullptr) {
      char* link = reinterpret_cast<char*>(room);
      std::memcpy(link, kStart.data(), kStart.size());
      const std::size_t length = EscapeAsciiTexText(text, where, link + kStart.size());
      if (length != TexNeedsConversion) {
        AtLineStart = false;
        Gathering->Took(static_cast<std::size_t>(writeEnd(link + kStart.size() + length) - link));
        return;
      }
    }
  }
  char end[kEndRoom];
  WriteMarkup(kStart);
  WriteText(text);
  WriteMarkup(std::string_view(end, static_cast<std::size_t>(writeEnd(end) - end)));
}

void TexTopicWriter::SetEmphasis(bool on) {
  std::uint8_t before = EmphasisDepth;
  TextTopicWriter::SetEmphasis(on);
  if (on) {
    WriteMarkup("{\\em ");
  } else if (before != 0) {
    // An unbalanced close would break the document; it writes nothing.
    WriteMarkup("}");
  }
}

void TexTopicWriter::WriteHeading(std::string_view s) { OpenBlock(BlockList, s); }

void TexTopicWriter::EndList() { CloseBlock(BlockList); }

void TexTopicWriter::ToggleWrap() {
  NoWrap = !NoWrap;
  if (!AtLineStart) WriteLineEnd();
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
  for (std::uint8_t i = 0; i < EmphasisDepth; ++i) WriteMarkup("}");
  switch (block) {
    case BlockList:
      if (begin) {
        WriteMarkup("\\begin{helptopic}{}{}{}{");
        WriteText(heading);
        WriteMarkup("}");
      } else {
        WriteMarkup("\\end{helptopic}");
      }
      break;
    case BlockMarked:
      WriteMarkup(begin ? "\\begin{markedblock}" : "\\end{markedblock}");
      break;
    case BlockUnwrapped:
      WriteMarkup(begin ? "\\begin{unwrapped}" : "\\end{unwrapped}");
      break;
  }
  EndMarkupLine();
  for (std::uint8_t i = 0; i < EmphasisDepth; ++i) WriteMarkup("{\\em ");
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

void TexTopicWriter::EndMarkupLine() { WriteLineEnd(); }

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

TexHelpWriter::TopicKey TexHelpWriter::KeyOf(const TopicRecord& record, std::string& text) {
  TopicKey key;
  const Symbol* symbol = record.Symbol;
  NameId entryName = NoName;
  if (symbol == nullptr && EntryNameOf(record.Topic, entryName)) {
    // The key of a topic without a symbol is its index entry's name twice.
    const std::string_view name = Names().NameText(entryName);
    key.Parts = KeyParts{name, kNoKind, name};
    key.Item = key.Group = entryName;
  } else if (symbol == nullptr) {
    text.clear();
    AppendSortKey(record, text);
    key.Parts = SplitKey(text);
    key.Length = static_cast<std::uint32_t>(text.size());
    return key;
  } else {
    const Symbol* owner = symbol->Owner() != nullptr ? symbol->Owner()->OwnerSymbol : nullptr;
    const std::string_view item = Names().NameText(symbol->NameId);
    key.Item = symbol->NameId;
    if (owner != nullptr && (owner->Kind == KindType || owner->Kind == KindRecord || owner->Kind == KindObject)) {
      key.Parts = KeyParts{Names().NameText(owner->NameId), MemberKindCode(*symbol), item};
      key.Group = owner->NameId;
    } else {
      key.Parts = KeyParts{item, kNoKind, item};
      key.Group = symbol->NameId;
    }
  }
  key.Length = static_cast<std::uint32_t>(key.Parts.Group.size() + 2 + key.Parts.Item.size());
  return key;
}

bool TexHelpWriter::EntryNameOf(std::int32_t topic, NameId& name) const {
  // As DescribeTopic finds it, in the index's topic order.
  if (!IndexEntries || IndexEntries->SortMode != SortByTopic) return false;
  IndexEntry key;
  key.Topic = topic;
  std::int32_t i;
  if (!IndexEntries->FindKey(&key, i)) return false;
  name = IndexEntries->EntryAt(i).NameId;
  return &IndexEntries->Names() == &Names();
}

void TexHelpWriter::AppendEscaped(std::string& out, std::string_view name) {
  if (name.empty()) return;
  // ASCII is escaped in one pass, its pieces joined by line ends: a short
  // name into room on the stack, a longer one into out's own.
  constexpr std::size_t kShortName = 32;
  if (name.size() <= kShortName) {
    char room[TexAsciiTextRoom(kShortName)];
    const std::size_t length = EscapeAsciiTexText(name, TexText::Name, room);
    if (length != TexNeedsConversion) {
      out.append(room, length);
      return;
    }
  } else {
    const std::size_t at = out.size();
    out.resize(at + TexAsciiTextRoom(name.size()));
    const std::size_t length = EscapeAsciiTexText(name, TexText::Name, out.data() + at);
    out.resize(length != TexNeedsConversion ? at + length : at);
    if (length != TexNeedsConversion) return;
  }
  name = converter_->Convert(name);
  for (bool first = true; first || !name.empty(); first = false) {
    if (!first) out += "\r\n";
    EscapeTexPiece(name, TexText::Name, out);
  }
}

std::string_view TexHelpWriter::Escaped(EscapedName& memo, std::string_view name) {
  // No name escapes to nothing: the memo is kept for the next name.
  if (name.empty()) return {};
  if (name != memo.Source) {
    memo.Source.assign(name);
    memo.Escaped.clear();
    AppendEscaped(memo.Escaped, name);
  }
  return memo.Escaped;
}

std::string_view TexHelpWriter::AmbiguityQualifier(NameId id, std::int32_t topic, const SharedNames& shared) const {
  if (id < 0 || static_cast<std::size_t>(id) >= shared.Shared.size() || !shared.Shared[static_cast<std::size_t>(id)]) return {};
  // The entries of a topic stand together in the index's topic order, in
  // the index's order among themselves.
  const IndexEntryList& index = *IndexEntries;
  std::int32_t at;
  if (topic >= 0 && static_cast<std::size_t>(topic / kTopicsPerFirst) < shared.First.size()) {
    at = shared.First[static_cast<std::size_t>(topic / kTopicsPerFirst)];
    if (at < 0) return {};
    while (at < index.Count() && index.EntryAt(at).Topic < topic) ++at;
  } else {
    std::int32_t low = 0, high = index.Count();
    while (low < high) {
      const std::int32_t middle = low + (high - low) / 2;
      if (index.EntryAt(middle).Topic < topic)
        low = middle + 1;
      else
        high = middle;
    }
    at = low;
  }
  for (; at < index.Count() && index.EntryAt(at).Topic == topic; ++at)
    if (index.EntryAt(at).NameId == id) return index.Names().NameText(index.EntryAt(at).QualifierId);
  return {};
}

WriteStatus TexHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  using namespace std::string_view_literals;
  // A store that lost text would give a file that silently lacks it.
  if (TextLost() != 0) return static_cast<WriteStatus>(TextLost());

  HelpFileText output(std::move(out));
  TextFile& file = output.File();
  file.WriteLine("\\documentstyle[makeidx,unitdocs]{article}");
  file.WriteLine("\\makeindex");
  file.WriteLine("\\begin{document}");

  IndexEntryList& index = *IndexEntries;
  if (index.SortMode != SortByTopic) index.SortIn(SortByTopic, Random());
  // The sort's entries are gone before the tables for the writing are made.
  const std::vector<std::uint32_t> order = SortTopics();
  ReturnFreeMemory();
  auto recordAt = [this, &order](std::int32_t i) { return Topics.ItemAt(static_cast<std::int32_t>(order[static_cast<std::size_t>(i)])); };
  // The markup between two topics' texts is composed in line and put in
  // one piece: the end of the topic before, a new group, the topic's head.
  AppendBuffer line;
  std::string item;
  std::string keyText;  // a key kept as text, which the parts view
  std::string currentGroup;
  // The group's name where it is known: one name is stored once, so that
  // two names are the same text exactly when they are the same name.
  NameId currentGroupName = NoName;
  // The names that come again and again (a unit's, a group's for each of
  // its members) are escaped once while they last.
  EscapedName groupName, qualifierName;
  NameId unit = NoName;
  std::string unitEscaped;  // unit's name escaped
  auto escapedUnitOf = [&](const TopicRecord& record) -> std::string_view {
    const NameId of = UnitNameOf(record);
    if (of != unit) {
      unit = of;
      unitEscaped.clear();
      AppendEscaped(unitEscaped, Names().NameText(of));
    }
    return unitEscaped;
  };
  char lastKind = kNoKind;
  line.Append("\\begin{helpgrouping}{"sv);
  if (Topics.Count() > 0) {
    const TopicRecord& first = *recordAt(0);
    const TopicKey key = KeyOf(first, keyText);
    currentGroup = key.Parts.Group;
    currentGroupName = key.Group;
    line.Append(Escaped(groupName, currentGroup));
    line.Append("}{"sv);
    line.Append(escapedUnitOf(first));
  } else {
    line.Append("}{"sv);
  }
  line.Append("}"sv);
  file.Write(line.View());
  line.Clear();

  std::vector<bool> written(static_cast<std::size_t>(std::max(HighestTopic, 0)) + 1, false);
  const std::int32_t count = Topics.Count();
  // Where the store lies on disk, the text of each topic written is read
  // beforehand in the order it lies there (a topic is written at its first
  // place only, from the first of its records).
  SortedStoreReads reads(*Text, Topics, Storage());
  if (reads.Worthwhile()) {
    std::vector<bool> planned(written.size(), false);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t topic = recordAt(i)->Topic;
      std::int64_t offset;
      std::uint32_t length;
      std::size_t number;
      if (!FindStored(topic, offset, length, &number)) continue;
      if (topic >= 0 && static_cast<std::size_t>(topic) < planned.size()) {
        if (planned[static_cast<std::size_t>(topic)]) continue;
        planned[static_cast<std::size_t>(topic)] = true;
      }
      reads.Plan(number, offset, length);
    }
    reads.Prepare();
    ReturnFreeMemory();
  }
  // Which names more than one entry has is counted over the whole index
  // beforehand: in topic order such entries need not stand side by side.
  SharedNames shared;
  {
    std::vector<std::uint8_t> nameUses(static_cast<std::size_t>(Names().Count()), 0);
    shared.Shared.assign(nameUses.size(), false);
    for (const IndexEntry* entry : index) {
      const NameId id = entry->NameId;
      if (id < 0 || static_cast<std::size_t>(id) >= nameUses.size()) continue;
      std::uint8_t& uses = nameUses[static_cast<std::size_t>(id)];
      if (uses < 2 && ++uses == 2) shared.Shared[static_cast<std::size_t>(id)] = true;
    }
    // Topic numbers come densely from the run's counter: the first entry of
    // each few topics is found by their number, up to a bound that keeps the
    // map within a few entries per topic, and the topic's own among the
    // next ones; past the bound they are searched.
    const std::int64_t mapped = std::min<std::int64_t>(std::int64_t{HighestTopic} + 1, 4 * std::int64_t{Topics.Count()} + 1024);
    shared.First.assign(static_cast<std::size_t>(std::max<std::int64_t>((mapped + kTopicsPerFirst - 1) / kTopicsPerFirst, 0)), -1);
    for (std::int32_t i = index.Count(); i-- > 0;) {
      const std::int32_t topic = index.EntryAt(i).Topic;
      if (topic >= 0 && static_cast<std::size_t>(topic / kTopicsPerFirst) < shared.First.size())
        shared.First[static_cast<std::size_t>(topic / kTopicsPerFirst)] = i;
    }
  }

  // Where the stored text of each topic lies is found a few places ahead,
  // when its fetch is asked for, and kept until the topic is written.
  constexpr std::int32_t kAhead = 8;
  constexpr std::size_t kLinePut = 4096;
  struct Stored {
    bool Found;
    std::uint32_t Length;
    std::int64_t Offset;
    std::size_t Number;
    // The bytes where the store lets them be seen (nothing writes to it
    // meanwhile), else null.
    const std::uint8_t* Bytes;
  };
  Stored ahead[kAhead + 1] = {};
  auto lookAhead = [&](std::int32_t at) {
    Stored& stored = ahead[at % (kAhead + 1)];
    stored.Found = FindStored(recordAt(at)->Topic, stored.Offset, stored.Length, &stored.Number);
    if (!stored.Found) return;
    stored.Bytes = Text->View(stored.Offset, stored.Length);
    if (stored.Bytes != nullptr)
      PrefetchLines(stored.Bytes, stored.Length);
    else
      Text->Prefetch(stored.Offset, stored.Length);
  };
  for (std::int32_t at = 0; at < std::min(kAhead, count); ++at) lookAhead(at);
  for (std::int32_t i = 0; i < count; ++i) {
    // In this order records, keys and texts lie anywhere in memory: those of
    // the topics a few places on are fetched while this one is written.
    if (i + 16 < count) __builtin_prefetch(recordAt(i + 16));
    if (i + kAhead < count) {
      lookAhead(i + kAhead);
      __builtin_prefetch(recordAt(i + kAhead)->Symbol);
    }
    const TopicRecord& record = *recordAt(i);
    const std::int32_t topic = record.Topic;
    const Stored& stored = ahead[i % (kAhead + 1)];
    const std::int64_t offset = stored.Offset;
    const std::uint32_t length = stored.Length;
    if (stored.Found) {
      const TopicKey key = KeyOf(record, keyText);
      const KeyParts& parts = key.Parts;
      // The item, escaped once for every place it takes; a topic of its own
      // group (no member) has the same name as its group.
      item.clear();
      AppendEscaped(item, parts.Item);
      const bool sameGroup = key.Group != NoName && currentGroupName != NoName ? key.Group == currentGroupName
                                                                               : parts.Group == currentGroup;
      if (!sameGroup) {
        line.Append("\\end{helpgrouping}\r\n\r\n\\begin{helpgrouping}{"sv);
        const bool groupIsItem =
            key.Group != NoName && key.Item != NoName ? key.Group == key.Item : parts.Group == parts.Item;
        line.Append(groupIsItem ? std::string_view(item) : Escaped(groupName, parts.Group));
        line.Append("}{"sv);
        line.Append(escapedUnitOf(record));
        line.Append("}\r\n"sv);
        currentGroup = parts.Group;
        currentGroupName = key.Group;
        lastKind = kNoKind;
      }
      const bool inRange = topic >= 0 && static_cast<std::size_t>(topic) < written.size();
      // A symbol's name is the item of its key; any other item is looked up.
      const NameId itemName = key.Item != NoName ? key.Item : Names().Lookup(parts.Item);
      const std::string_view qualifier = Escaped(qualifierName, AmbiguityQualifier(itemName, topic, shared));
      // The rest of the markup: the item at most twice, the qualifier, the
      // reference and at most 90 bytes of its own.
      line.Room(2 + 90 + 2 * item.size() + qualifier.size() + kRefRoom);
      line.AppendReserved("\r\n"sv);
      if (!inRange || !written[static_cast<std::size_t>(topic)]) {
        if (parts.Kind != lastKind) {
          line.AppendReserved("\\newgroup{"sv);
          line.AppendReserved(KindName(parts.Kind));
          line.AppendReserved("}\r\n"sv);
          lastKind = parts.Kind;
        }
        line.AppendReserved("\\begin{helptopic}"sv);
        AppendTopicArguments(line, item, qualifier, topic);
        line.AppendReserved("{"sv);
        if (parts.Kind != kNoKind) line.AppendReserved(item);
        line.AppendReserved("}\r\n"sv);
        output.Put(line.View());
        line.Clear();
        const std::string_view staged = reads.Take(stored.Number);
        if (!staged.empty())
          output.Put(staged);
        else if (stored.Bytes != nullptr)
          output.PutViewed(stored.Bytes, length);
        else
          output.PutStored(*Text, offset, length);
        line.AppendReserved("\\end{helptopic}\r\n"sv);
        if (inRange) written[static_cast<std::size_t>(topic)] = true;
      } else {
        line.AppendReserved("\\reftopic"sv);
        AppendTopicArguments(line, item, qualifier, topic);
        line.AppendReserved("\r\n"sv);
        // References in a row are put a few kilobytes at a time.
        if (line.Size() >= kLinePut) {
          output.Put(line.View());
          line.Clear();
        }
      }
    }
    ReportProgress(i);
  }
  output.Put(line.View());
  file.WriteLine("\\end{helpgrouping}");
  file.WriteLine();
  file.WriteLine("\\printindex");
  file.WriteLine();
  file.WriteLine("\\end{document}");
  return output.Finish();
}

}  // namespace unitdocs
