// The topic records: storing a closed topic as a text record and a keyword
// record, reading one back, and writing all of them into the file.

#include <algorithm>
#include <new>
#include <numeric>

#include "collections/word_sort.h"
#include "storage/memory_stream.h"
#include "writers/tph/nibble_stream.h"
#include "writers/tph/tph_help_writer.h"

namespace unitdocs {

namespace {

constexpr std::int64_t kTopicPageSize = 8192;
constexpr std::uint8_t kTextRecord = 2;
constexpr std::uint8_t kKeywordRecord = 3;
constexpr std::int32_t kMostData = TphHelpWriter::MaxRecordData;
constexpr std::uint16_t kMostLinks = (kMostData - 6) / 2;  // the keyword record's data must fit
// No text of this length codes to more than a record holds: a byte costs at
// most three codes, the end byte too.
constexpr std::size_t kAlwaysFits = (2 * kMostData - 4) / 3;

/// How much of a topic text goes into its records.
struct TopicFit {
  std::size_t Bytes;
  std::uint16_t Links;
};

/// Nibbles the coder spends on a run of length bytes c.
std::uint32_t RunCost(const std::array<std::uint8_t, 256>& cost, std::uint8_t c, std::uint32_t length) {
  return (length > 1 ? 2 : 0) + (length > 0 ? cost[c] : 0);
}

/// The longest part of text, ending at a line end, whose uncoded and coded
/// records fit: the whole text when it does.
TopicFit FitTopic(const std::vector<std::uint8_t>& text, const CompressionTable& table, std::uint16_t links) {
  const bool coded = table[0] == CompressionNibbles;
  const std::size_t n = text.size();
  if (links <= kMostLinks && n <= (coded ? kAlwaysFits : static_cast<std::size_t>(kMostData))) return {n, links};

  std::array<std::uint8_t, 256> cost;
  cost.fill(3);
  for (int i = 1; i <= 14; ++i) cost[table[i]] = 1;
  TopicFit best{0, 0};
  std::uint32_t nibbles = 0;
  std::uint8_t runByte = 0;
  std::uint32_t runLength = 0;
  std::size_t linkBytes = 0;
  for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(kMostData); ++i) {
    std::uint8_t c = text[i];
    // The coder's own runs: at most 17 bytes each.
    if (c == runByte && runLength < 17) {
      ++runLength;
    } else {
      nibbles += RunCost(cost, runByte, runLength);
      runByte = c;
      runLength = 1;
    }
    if (c == 0x02) ++linkBytes;
    if (c != 0x00) continue;
    std::uint16_t kept = static_cast<std::uint16_t>(std::min<std::size_t>(links, (linkBytes + 1) / 2));
    if (kept > kMostLinks) break;
    if (coded) {
      // The pending run of line ends, then the end byte.
      std::uint32_t total = nibbles + RunCost(cost, runByte, runLength) + cost[NibbleTextEnd];
      if ((total + 1) / 2 > static_cast<std::uint32_t>(kMostData)) break;
    }
    best = {i + 1, kept};
  }
  return best;
}

}  // namespace

std::unique_ptr<TopicWriter> TphHelpWriter::NewTopic(std::int32_t topic, Symbol*) {
  std::unique_ptr<PagedStream> text(
      new (std::nothrow) PagedStream(Storage(), 0, kTopicPageSize, Storage().FastOrder));
  if (!text || text->Status() != StreamOk) return nullptr;
  std::unique_ptr<TphTopicWriter> writer(new (std::nothrow) TphTopicWriter(topic, std::move(text)));
  if (!writer || !writer->Constructed()) return nullptr;
  return writer;
}

void TphHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  auto* topic = dynamic_cast<TphTopicWriter*>(writer.get());
  if (topic == nullptr) return;
  // An open marked block stays open: the IDE ends it with the topic.
  topic->NoWrap = false;
  if (!topic->AtLineStart) topic->WriteLine("");
  StoreTopic(*topic, *Text, compression_);
}

bool TphHelpWriter::LoadTopicBytes(TphTopicWriter& writer) {
  topicBytes_.clear();
  if (!writer.Text) return true;
  Stream& text = *writer.Text;
  bool sound = text.Status() == StreamOk;
  NoteFailure(text);
  // What the buffer kept before it failed is still worth storing.
  text.Reset();
  if (NibbleStream* coded = writer.CodedText()) {
    coded->Seek(0);
    coded->ReadText(topicBytes_);
  } else {
    std::int64_t size = text.GetSize();
    text.Seek(0);
    topicBytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    text.Read(topicBytes_.data(), topicBytes_.size());
  }
  NoteFailure(text);
  return sound && text.Status() == StreamOk;
}

void TphHelpWriter::StoreTopic(TphTopicWriter& writer, Stream& target, const CompressionTable& table) {
  if (writer.Topic < 0) return;  // no context entry can lead to it
  LoadTopicBytes(writer);
  if (RunCounter && !writingFile_) RunCounter->CountRuns(topicBytes_.data(), topicBytes_.size());

  TopicFit fit = FitTopic(topicBytes_, table, writer.KeywordCount());
  if (fit.Bytes < topicBytes_.size() &&
      std::find(cutTopics_.begin(), cutTopics_.end(), writer.Topic) == cutTopics_.end())
    cutTopics_.push_back(writer.Topic);
  if (fit.Bytes > maxTextSize_) maxTextSize_ = static_cast<std::uint16_t>(fit.Bytes);

  std::int64_t pos = target.GetSize();
  SetContext(writer.Topic, pos);
  target.Seek(pos);
  const std::uint8_t placeholder[3] = {kTextRecord, 0, 0};
  target.Write(placeholder, sizeof placeholder);
  if (table[0] == CompressionNibbles) {
    NibbleStream coder(target, table);
    coder.Write(topicBytes_.data(), fit.Bytes);
    coder.Write(&NibbleTextEnd, 1);
    coder.Flush();
  } else {
    target.Write(topicBytes_.data(), fit.Bytes);
  }
  std::int64_t length = target.GetPos() - pos - 3;
  const std::uint8_t head[3] = {kTextRecord, static_cast<std::uint8_t>(length),
                                static_cast<std::uint8_t>(length >> 8)};
  target.Seek(pos);
  target.Write(head, sizeof head);
  target.Seek(pos + 3 + length);

  std::vector<std::uint8_t>& record = recordBytes_;
  std::size_t dataLength = 6 + 2 * std::size_t{fit.Links};
  record.assign(3 + dataLength, 0);
  record[0] = kKeywordRecord;
  record[1] = static_cast<std::uint8_t>(dataLength);
  record[2] = static_cast<std::uint8_t>(dataLength >> 8);
  record[7] = static_cast<std::uint8_t>(fit.Links);
  record[8] = static_cast<std::uint8_t>(fit.Links >> 8);
  for (std::uint16_t i = 0; i < fit.Links; ++i) {
    std::uint16_t target16 = writer.KeywordAt(i);
    record[9 + 2 * i] = static_cast<std::uint8_t>(target16);
    record[10 + 2 * i] = static_cast<std::uint8_t>(target16 >> 8);
  }
  target.Write(record.data(), record.size());
  if (&target == Text.get()) NoteFailure(target);
}

std::unique_ptr<TphTopicWriter> TphHelpWriter::ReadTopicBack(std::int64_t off, Stream& store,
                                                             const CompressionTable& table) {
  if (off < 0) return nullptr;
  // A shortage here ends the run: a topic left out of the file would not.
  std::unique_ptr<TphTopicWriter> reader(new TphTopicWriter(0, nullptr, 0));
  if (!reader->Constructed()) throw std::bad_alloc();

  std::uint8_t head[3];
  store.Seek(off);
  store.Read(head, sizeof head);
  std::uint16_t length = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  std::uint8_t type = head[0];
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[std::max<std::uint16_t>(length, 1)]);
  store.Read(block.get(), length);
  if (type != kTextRecord || store.Status() != StreamOk) return nullptr;
  std::unique_ptr<Stream> text = MemoryStream::CreateOver(std::move(block), length);
  if (table[0] == CompressionNibbles) {
    std::unique_ptr<NibbleStream> coded(new NibbleStream(std::move(text), table));
    reader->SetCodedText(std::move(coded));
  } else {
    reader->Text = std::move(text);
  }

  store.Read(head, sizeof head);
  length = static_cast<std::uint16_t>(head[1] | head[2] << 8);
  if (head[0] != kKeywordRecord || length < 6) return nullptr;
  std::vector<std::uint8_t>& data = recordBytes_;
  data.resize(length);
  store.Read(data.data(), length);
  std::uint16_t count = static_cast<std::uint16_t>(data[4] | data[5] << 8);
  if (store.Status() != StreamOk || length != 6 + 2 * std::uint32_t{count}) return nullptr;
  std::vector<std::uint16_t> targets(count);
  for (std::uint16_t i = 0; i < count; ++i)
    targets[i] = static_cast<std::uint16_t>(data[6 + 2 * i] | data[7 + 2 * i] << 8);
  if (!reader->SetKeywords(targets.data(), count)) return nullptr;
  reader->AtLineStart = true;
  return reader;
}

bool TphHelpWriter::WriteTopics(Stream& out) {
  const bool recode = RunCounter != nullptr;
  const CompressionTable storeTable = compression_;
  const CompressionTable fileTable = recode ? RunCounter->BuildTable() : compression_;
  Stream& store = *Text;

  // By position in the store, so that the file keeps the store's order and
  // topics that share a record stand together; topics without text last.
  const std::int32_t count = TopicCount();
  std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 1);
  SortByWordInPlace(
      order.data(), order.size(),
      [this](std::int32_t t) {
        std::int64_t off = ContextAt(t);
        return off < 0 ? std::uint64_t{INT64_MAX} : static_cast<std::uint64_t>(off);
      },
      [](std::int32_t a, std::int32_t b) { return a < b; });

  struct WritingFlag {
    bool& flag;
    explicit WritingFlag(bool& f) : flag(f) { flag = true; }
    ~WritingFlag() { flag = false; }
  } writing(writingFile_);

  for (std::int32_t i = 0; i < count;) {
    std::int32_t t = order[i];
    std::int64_t off = ContextAt(t);
    if (off < 0) break;
    std::int32_t j = i;
    while (j + 1 < count && ContextAt(order[j + 1]) == off) ++j;
    std::int64_t pos = out.GetPos();
    if (pos >= NoTextOffset) return false;
    if (recode) {
      std::unique_ptr<TphTopicWriter> reader = ReadTopicBack(off, store, storeTable);
      if (reader) {
        reader->Topic = t;
        StoreTopic(*reader, out, fileTable);
      } else if (textLost_ == 0) {
        NoteFailure(store);
        if (textLost_ == 0) textLost_ = 100;  // the store holds no sound records there
      }
      store.Reset();
    } else {
      // The stored records are already coded as the file needs them.
      std::uint8_t head[3];
      store.Seek(off);
      for (std::uint8_t expected : {kTextRecord, kKeywordRecord}) {
        store.Read(head, sizeof head);
        if (head[0] != expected) out.Error(expected == kTextRecord ? 99 : 98, static_cast<std::int16_t>(t));
        out.Write(head, sizeof head);
        out.CopyFrom(store, head[1] | head[2] << 8);
      }
      NoteFailure(store);
    }
    for (std::int32_t k = i; k <= j; ++k) SetContext(order[k], pos);
    ReportProgress(i);
    i = j + 1;
  }
  compression_ = fileTable;
  return true;
}

}  // namespace unitdocs
