/*
 * Keeps the table of topic positions and lays out the finished help file. Topics closed during the
 * run go into the store held by Text, while contexts_ records where each one starts. WriteFile
 * first checks the limits and earlier failures, then writes header, context table, index and
 * topics, and finally goes back to overwrite the first two. After that Text is the written file
 * instead of the store, so size queries refer to the file.
 */
#include "writers/tph/tph_help_writer.h"

#include <algorithm>
#include <iostream>
#include <new>

#include "util/run_end.h"

namespace unitdocs {

namespace {

constexpr std::string_view kSignature = "TURBO PASCAL HELP FILE.";
constexpr std::string_view kStamp = "$*$* &&&&$*$";
constexpr std::uint8_t kFormatVersion = 0x34;
constexpr std::int64_t kStorePageSize = 32768;
constexpr std::int64_t kFirstContexts = 32;
constexpr std::int64_t kContextGrowth = 32;

// Record types.
constexpr std::uint8_t kFileHeaderRecord = 0;
constexpr std::uint8_t kContextRecord = 1;
constexpr std::uint8_t kCompressionRecord = 5;

// The screen the IDE shows topics on.
constexpr std::uint8_t kHeight = 24;
constexpr std::uint8_t kWidth = 80;
constexpr std::uint8_t kLeftMargin = 0;

// Stores the low 16 bits, low byte first: 15 becomes 0F 00. Higher bits are dropped, so callers
// must keep record lengths in range.
void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void TphHelpWriter::Refuse(std::string_view why, std::string_view detail) {
  std::cout << "ERROR - " << why << ".  Cannot create .TPH file." << '\n';
  if (!detail.empty())
    std::cout << "  " << detail << "\n"
              << "  Write the help file with /FH, /FP or /FT, or document fewer units per file.\n";
  std::cout.flush();
}

std::unique_ptr<TphHelpWriter> TphHelpWriter::Create(const WriterServices& services, std::string_view title,
                                                     const CompressionTable& compression,
                                                     std::uint8_t secondVersionByte) {
  std::unique_ptr<TphHelpWriter> writer(
      new (std::nothrow) TphHelpWriter(services, title, compression, secondVersionByte));
  // The constructor cannot return a failure, so it leaves the member concerned null and the check
  // is made here. The other methods use these three without testing them again.
  if (!writer || !writer->IndexEntries || !writer->Text || !writer->contexts_) return nullptr;
  return writer;
}

TphHelpWriter::TphHelpWriter(const WriterServices& services, std::string_view title,
                             const CompressionTable& compression, std::uint8_t secondVersionByte)
    : HelpWriter(services),
      title_(title.substr(0, 255)),
      compression_(compression),
      secondVersionByte_(secondVersionByte) {
  MembersShareTopic = true;
  std::unique_ptr<PagedStream> store(
      new (std::nothrow) PagedStream(services.Storage, 0, kStorePageSize, services.Storage.BufferOrder));
  if (store && store->Status() == StreamOk) Text = std::move(store);
  GrowContexts(kFirstContexts);
  if (IndexEntries) {
    IndexEntries->AllowDuplicates = true;
    IndexEntries->EntryAdded = [this](const IndexEntry& entry) { NoteIndexEntry(entry); };
  }
  // A title of 10 characters starts the count at 14; without a title it stays 0.
  if (!title_.empty()) tagBytes_ = 2 + 1 + title_.size() + 1;
  // Like every other table of the run, the counts end the run when memory
  // is short, rather than give a file that depends on how much there was.
  RunCounter = std::make_unique<unitdocs::RunCounter>();
}

TphHelpWriter::~TphHelpWriter() = default;

// Replaces the table by a larger one whose unused entries are -1. The first call also creates the
// entry of topic 0. If memory is short, the old table and its capacity stay as they were.
bool TphHelpWriter::GrowContexts(std::int64_t capacity) {
  std::unique_ptr<std::int64_t[]> table(new (std::nothrow) std::int64_t[static_cast<std::size_t>(capacity)]);
  if (!table) return false;
  std::fill(table.get(), table.get() + capacity, -1);
  if (contexts_) {
    std::copy(contexts_.get(), contexts_.get() + contextCount_, table.get());
  } else {
    contextCount_ = 1;
  }
  contexts_ = std::move(table);
  contextCapacity_ = capacity;
  return true;
}

// The topic must not be negative. Starting from 32 entries, topic 32 gives max(64, 48) = 64; from
// 96 entries, topic 96 gives max(128, 144) = 144. Topics skipped on the way keep -1, meaning no
// text.
void TphHelpWriter::SetContext(std::int32_t topic, std::int64_t position) {
  if (topic >= contextCapacity_) {
    // Growing by half the table at least keeps a long run linear.
    std::int64_t capacity = std::max<std::int64_t>(std::int64_t{topic} + kContextGrowth, contextCapacity_ * 3 / 2);
    if (!GrowContexts(capacity)) RunError(214);  // like any table of the run that cannot grow
  }
  contexts_[topic] = position;
  if (contextCount_ <= topic) contextCount_ = topic + 1;
}

std::int64_t TphHelpWriter::ContextAt(std::int32_t topic) const {
  if (topic < 0 || topic >= contextCount_) return -1;
  return contexts_[topic];
}

std::int32_t TphHelpWriter::TopicCount() { return contextCount_ - 1; }

std::int32_t TphHelpWriter::TopicOffset(std::int32_t topic) {
  std::int64_t position = ContextAt(topic);
  if (position < 0) return NoTextOffset;
  // Store positions are 64-bit, so a very large one is capped instead of turning negative, which
  // would look like an invalid offset.
  return static_cast<std::int32_t>(std::min<std::int64_t>(position, INT32_MAX));
}

void TphHelpWriter::SetMainTopic(std::int32_t topic) { mainContext_ = static_cast<std::uint16_t>(topic); }

std::int64_t TphHelpWriter::TextSize() { return Text->GetSize(); }

void TphHelpWriter::NoteFailure(const Stream& stream) {
  // The first failure is the one reported; later ones do not replace it.
  if (textLost_ == 0 && stream.Status() != StreamOk) textLost_ = StreamIoResult(stream);
}

void TphHelpWriter::WriteHeader(Stream& out) {
  // The 70 bytes are 40 of signature and version, 12 of file header record and 18 of compression
  // record. Both records begin with a type byte and a 16-bit length.
  std::uint8_t header[70] = {};
  std::copy(kSignature.begin(), kSignature.end(), header);
  header[23] = 0x00;
  header[24] = 0x1A;
  std::copy(kStamp.begin(), kStamp.end(), header + 25);
  header[37] = 0x00;
  header[38] = kFormatVersion;
  header[39] = secondVersionByte_;

  std::uint8_t* fileHeader = header + 40;
  fileHeader[0] = kFileHeaderRecord;
  // The length leaves out the 3 bytes of type and length: four 16-bit fields would be 8, but here
  // it is three of them and three single bytes, 9 in all.
  Put16(fileHeader + 1, 9);
  Put16(fileHeader + 3, 0);  // Options
  Put16(fileHeader + 5, mainContext_);
  Put16(fileHeader + 7, maxTextSize_);
  fileHeader[9] = kHeight;
  fileHeader[10] = kWidth;
  fileHeader[11] = kLeftMargin;

  std::uint8_t* compression = header + 52;
  compression[0] = kCompressionRecord;
  Put16(compression + 1, 15);
  std::copy(compression_.begin(), compression_.end(), compression + 3);
  out.Write(header, sizeof header);
}

void TphHelpWriter::WriteContextRecord(Stream& out) {
  // Only called for at most MaxTopics + 1 entries: the data fits its length.
  std::size_t count = static_cast<std::size_t>(contextCount_);
  std::vector<std::uint8_t>& record = recordBytes_;
  // Filling with FF means that a topic without text, skipped in the loop, already has its FF FF FF
  // entry.
  record.assign(5 + 3 * count, 0xFF);
  record[0] = kContextRecord;
  // The entry count's own 2 bytes belong to the data. At the limit of 21844 entries this is 2 +
  // 65532 = 65534, just within 16 bits.
  Put16(&record[1], static_cast<std::uint32_t>(2 + 3 * count));
  Put16(&record[3], static_cast<std::uint32_t>(count));
  for (std::size_t t = 0; t < count; ++t) {
    std::int64_t position = contexts_[t];
    if (position < 0) continue;
    std::uint8_t* entry = &record[5 + 3 * t];
    // Only 24 bits are kept. In the first pass these are still store positions and may be cut,
    // which does no harm because the second pass overwrites them.
    entry[0] = static_cast<std::uint8_t>(position);
    entry[1] = static_cast<std::uint8_t>(position >> 8);
    entry[2] = static_cast<std::uint8_t>(position >> 16);
  }
  out.Write(record.data(), record.size());
}

WriteStatus TphHelpWriter::WriteFile(std::unique_ptr<Stream> out) {
  if (TopicCount() > MaxTopics) {
    Refuse("too many topics");
    return WriteRefused;
  }
  if (IndexEntries->Count() > MaxIndexEntries) {
    Refuse("too many index entries");
    return WriteRefused;
  }
  // A store that lost text would give a file that silently lacks it.
  if (textLost_ != 0) return static_cast<WriteStatus>(textLost_);
  std::string index;
  // BuildIndexRecords has already printed the reason, so Refuse is not called here.
  if (!BuildIndexRecords(index)) return WriteRefused;

  // The header and the context record are written twice: first to reserve
  // their room, then with the final table and the positions in the file.
  WriteHeader(*out);
  WriteContextRecord(*out);
  out->Write(index.data(), index.size());
  if (!WriteTopics(*out)) {
    Refuse("help file too large");
    return WriteRefused;
  }
  // Overwriting in place works only because both records have the same size as before: the header
  // is fixed, and the context record depends on contextCount_, which must not change during
  // WriteTopics.
  out->Seek(0);
  WriteHeader(*out);
  WriteContextRecord(*out);
  out->Flush();
  int result = StreamIoResult(*out);
  // textLost_ was 0 at the check above, so a value here comes from a failure while the file was
  // being written.
  if (result == 0) result = textLost_;
  // This destroys the store, and out is null afterwards, so its status has to be taken before.
  Text = std::move(out);

  for (std::int32_t topic : cutTopics_)
    std::cout << "\rWarning - topic text cut to fit the .TPH format: " << DescribeTopic(topic) << '\n';
  std::cout.flush();
  return static_cast<WriteStatus>(result);
}

}  // namespace unitdocs
