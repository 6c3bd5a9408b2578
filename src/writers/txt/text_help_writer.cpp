#include "writers/txt/text_help_writer.h"

#include <algorithm>
#include <new>

#include "storage/window_stream.h"
#include "writers/txt/txt_help_writer.h"

namespace unitdocs {

namespace {
constexpr std::int64_t kStorePageSize = 8192;
constexpr std::int64_t kTopicPageSize = 4096;
// Topic numbers come densely from the run's counter; beyond this bound the
// records are searched instead of growing the map without limit.
constexpr std::int32_t kMappedTopics = 1 << 24;
}  // namespace

const TopicRecord TextHelpWriter::kSeveralRecords_{};

TextHelpWriter::TextHelpWriter(const WriterServices& services) : HelpWriter(services) {
  std::unique_ptr<PagedStream> store(
      new (std::nothrow) PagedStream(services.Storage, 0, kStorePageSize, services.Storage.BufferOrder));
  if (store && store->Status() == StreamOk) Text = std::move(store);
}

TextHelpWriter::~TextHelpWriter() = default;

bool TextHelpWriter::Constructed() const { return IndexEntries && Text && Topics.Capacity() > 0; }

std::unique_ptr<Stream> TextHelpWriter::NewTopicBuffer() {
  std::unique_ptr<PagedStream> buffer(
      new (std::nothrow) PagedStream(Storage(), 0, kTopicPageSize, Storage().FastOrder));
  if (!buffer || buffer->Status() != StreamOk) return nullptr;
  return buffer;
}

std::int32_t TextHelpWriter::TopicCount() { return Topics.Count(); }

void TextHelpWriter::SetMainTopic(std::int32_t topic) { MainTopic = topic; }

std::int64_t TextHelpWriter::TextSize() { return Text->GetSize(); }

void TextHelpWriter::NoteFailure(const Stream& stream) {
  if (textLost_ == 0 && stream.Status() != StreamOk) textLost_ = StreamIoResult(stream);
}

void TextHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  if (!writer) return;
  CloseMarkup(*writer);
  Stream& buffer = *writer->Text;
  NoteFailure(buffer);
  // What the buffer kept before it failed is still worth storing.
  buffer.Reset();
  std::int64_t start = Text->GetPos();
  buffer.Seek(0);
  Text->CopyFrom(buffer, buffer.GetSize());
  NoteFailure(buffer);
  NoteFailure(*Text);

  auto* record = new (std::nothrow) TopicRecord;
  if (record == nullptr) {
    // Like a full table elsewhere: the run cannot go on without its records.
    LongCollection<TopicRecord*>::Fail(OverflowError, 0);
  }
  record->Topic = writer->Topic;
  record->Offset = start;
  record->Length = std::max<std::int64_t>(Text->GetPos() - start, 0);
  if (auto* text = dynamic_cast<TextTopicWriter*>(writer.get())) record->Symbol = text->Symbol;
  Topics.Insert(record);

  std::int32_t topic = writer->Topic;
  if (topic >= 0 && topic < kMappedTopics) {
    while (recordOfTopic_.Count() <= topic) recordOfTopic_.Insert(nullptr);
    recordOfTopic_.PutAt(topic, recordOfTopic_.ItemAt(topic) == nullptr ? record : &kSeveralRecords_);
  }
  HighestTopic = std::max(HighestTopic, topic);
  // The writer and its buffer go here.
}

const TopicRecord* TextHelpWriter::FindRecord(std::int32_t topic) const {
  if (topic >= 0 && topic < kMappedTopics) {
    if (topic >= recordOfTopic_.Count()) return nullptr;
    const TopicRecord* record = recordOfTopic_.ItemAt(topic);
    if (record != &kSeveralRecords_) return record;
  }
  for (const TopicRecord* record : Topics)
    if (record->Topic == topic) return record;
  return nullptr;
}

std::unique_ptr<TopicWriter> TextHelpWriter::ReopenTopic(std::int32_t topic) {
  const TopicRecord* record = FindRecord(topic);
  if (record == nullptr) return nullptr;
  Text->Seek(record->Offset);
  std::unique_ptr<Stream> window(new (std::nothrow) WindowStream(*Text, 0, record->Length));
  if (!window) return nullptr;
  std::unique_ptr<TopicWriter> reader(new (std::nothrow) TxtTopicWriter(topic, nullptr, std::move(window)));
  return reader;
}

}  // namespace unitdocs
