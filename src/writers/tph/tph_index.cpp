// The help index of the file (the index record with its prefix-compressed
// names, the index tag record with the title and the qualifiers), and the
// operations that read topics back for diagnostics.

#include <algorithm>
#include <iostream>

#include "storage/stream.h"
#include "util/run_end.h"
#include "util/strings.h"
#include "writers/base/stand_ins.h"
#include "writers/tph/tph_help_writer.h"

namespace unitdocs {

namespace {

constexpr std::uint8_t kIndexRecord = 4;
constexpr std::uint8_t kIndexTagRecord = 6;
constexpr std::size_t kMostKept = 7;   // 3 bits of the length code
constexpr std::size_t kMostNew = 31;   // 5 bits of the length code
constexpr std::size_t kMostString = 255;
constexpr std::size_t kMostDescription = 255;
constexpr std::uint64_t kMostData = TphHelpWriter::MaxRecordData;
constexpr std::string_view kTooManyEntries = "too many index entries";
// Control bytes of names and qualifiers would reach the IDE's index list.
constexpr CharSet kStandIns = ControlBytes();

/// The bytes a qualified entry adds to the index tag record: its number, the
/// qualifier as a length-prefixed string, and 0x00.
std::uint64_t TagItemBytes(std::size_t text) { return 2 + 1 + std::min(text, kMostString) + 1; }

/// The least an entry whose name has length characters adds to the index
/// record: the length code, the characters that no neighbour can share and
/// the topic.
std::uint64_t LeastIndexItemBytes(std::size_t length) {
  return 1 + (length > kMostKept ? std::min(length - kMostKept, kMostNew) : 0) + 2;
}

void Append16(std::string& bytes, std::uint32_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

/// A length byte and the text, cut to the 255 characters the byte can count.
void AppendShortString(std::string& bytes, std::string_view text) {
  std::size_t n = std::min(text.size(), kMostString);
  bytes += static_cast<char>(n);
  bytes.append(text.substr(0, n));
}

/// Starts a record of type at the end of bytes; returns where it starts.
std::size_t BeginRecord(std::string& bytes, std::uint8_t type) {
  std::size_t start = bytes.size();
  bytes += static_cast<char>(type);
  bytes.append(2, '\0');
  return start;
}

/// Fills in the length of the record at start; false, after the refusal,
/// when it is too long.
bool EndRecord(std::string& bytes, std::size_t start, std::string_view record) {
  std::size_t length = bytes.size() - start - 3;
  if (length > kMostData) {
    TphHelpWriter::Refuse(kTooManyEntries, "The " + std::string(record) + " would hold " + std::to_string(length) +
                                               " bytes, " + std::to_string(length - kMostData) + " more than the " +
                                               std::to_string(kMostData) + " a .TPH record can hold.");
    return false;
  }
  bytes[start + 1] = static_cast<char>(length & 0xFF);
  bytes[start + 2] = static_cast<char>(length >> 8);
  return true;
}

bool IsDescriptive(char c) {
  char u = UpperChar(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z');
}

}  // namespace

void TphHelpWriter::NoteIndexEntry(const IndexEntry& entry) {
  const IndexEntryList& list = *IndexEntries;
  leastIndexBytes_ += LeastIndexItemBytes(list.NameOf(entry).size());
  if (entry.QualifierId != NoName) tagBytes_ += TagItemBytes(list.QualifierOf(entry).size());
  std::string why;
  if (list.Count() > MaxIndexEntries) {
    why = "The help index passes the " + std::to_string(MaxIndexEntries) + " entries a .TPH file can hold.";
  } else if (leastIndexBytes_ > kMostData || tagBytes_ > kMostData) {
    why = std::string(tagBytes_ > kMostData ? "The index tag record" : "The index record") + " passes the " +
          std::to_string(kMostData) + " bytes a .TPH record can hold at index entry " +
          std::to_string(list.Count()) + ".";
  } else {
    return;
  }
  // The file is refused whatever follows: the rest of the run would be wasted.
  std::cout << '\n';
  Refuse(kTooManyEntries, why);
  EndRun(1);
}

bool TphHelpWriter::BuildIndexRecords(std::string& records) {
  const IndexEntryList& list = *IndexEntries;
  records.clear();
  std::size_t start = BeginRecord(records, kIndexRecord);
  Append16(records, static_cast<std::uint32_t>(list.Count()));
  // A reader rebuilds each name from the one before as it read it, so the
  // shared prefix is taken from the name as written, shortened or not.
  std::string previous;
  for (const IndexEntry* entry : list) {
    std::string_view name = WithStandIns(list.NameOf(*entry), kStandIns, shown_);
    std::size_t kept = 0;
    while (kept < kMostKept && kept < previous.size() && kept < name.size() && previous[kept] == name[kept]) ++kept;
    std::size_t added = std::min(name.size() - kept, kMostNew);
    records += static_cast<char>(32 * kept + added);
    records.append(name.substr(kept, added));
    Append16(records, static_cast<std::uint32_t>(entry->Topic));
    previous.assign(name.substr(0, kept + added));
  }
  if (!EndRecord(records, start, "index record")) return false;

  start = BeginRecord(records, kIndexTagRecord);
  if (!title_.empty()) {
    Append16(records, 0xFFFF);
    AppendShortString(records, WithStandIns(title_, kStandIns, shown_));
    records += '\0';
  }
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const IndexEntry& entry = list.EntryAt(i);
    if (entry.QualifierId == NoName) continue;
    Append16(records, static_cast<std::uint32_t>(i));
    AppendShortString(records, WithStandIns(list.QualifierOf(entry), kStandIns, shown_));
    records += '\0';
  }
  return EndRecord(records, start, "index tag record");
}

std::unique_ptr<TopicWriter> TphHelpWriter::ReopenTopic(std::int32_t topic) {
  std::unique_ptr<TphTopicWriter> reader = ReadTopicBack(ContextAt(topic), *Text, compression_);
  if (!reader) return nullptr;
  reader->Topic = topic;
  reader->NoWrap = false;
  return reader;
}

void TphHelpWriter::ListTopic(Stream& file, std::int32_t topic) {
  std::unique_ptr<TphTopicWriter> reader = ReadTopicBack(ContextAt(topic), *Text, compression_);
  if (!reader) return;
  char line[257];
  while (reader->MoreText()) {
    std::uint16_t n = reader->ReadLine(line, 256);
    file.Write(line, n);
    file.Write("\r\n", 2);
  }
}

std::string TphHelpWriter::DescribeTopic(std::int32_t topic) {
  std::string s;
  char letter = 'a';
  int matched = 0;
  const IndexEntryList& list = *IndexEntries;
  for (const IndexEntry* entry : list) {
    if (entry->Topic != topic) continue;
    s += "  ";
    s += letter;
    s += ") ";
    if (entry->QualifierId == NoName) {
      s += list.NameOf(*entry);
    } else {
      s += list.QualifierOf(*entry);
      s += "(Key: ";
      s += list.NameOf(*entry);
      s += ')';
    }
    ++letter;
    ++matched;
    if (s.size() >= kMostDescription) break;
  }
  if (matched == 0) {
    Text->Reset();
    if (std::unique_ptr<TopicWriter> reader = ReopenTopic(topic)) {
      char line[257];
      while (s.empty() && reader->MoreText()) {
        std::uint16_t n = reader->ReadLine(line, 256);
        const char* end = line + n;
        const char* first = std::find_if(static_cast<const char*>(line), end, IsDescriptive);
        if (first != end) s = "  " + std::string(first, end);
      }
      if (!s.empty()) s = "1st line: " + s;
    }
  }
  if (s.size() > kMostDescription) s.resize(kMostDescription);
  if (matched == 1) s.erase(0, 5);
  if (s.empty()) s = "  (No text, no index entry)";
  return s;
}

}  // namespace unitdocs
