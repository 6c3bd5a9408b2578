#include "writers/txt/text_help_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "storage/window_stream.h"
#include "writers/base/gathering_stream.h"
#include "writers/txt/txt_help_writer.h"

namespace unitdocs {

namespace {
constexpr std::int64_t kStorePageSize = 8192;
constexpr std::int64_t kTopicPageSize = 4096;
// The help file is handed on in pieces of this size: few calls into the
// system for the whole file, at a cost that is small beside the store's.
constexpr std::size_t kFileGathering = 256 * 1024;
// Topic numbers come densely from the run's counter; beyond this bound the
// records are searched instead of growing the map without limit.
constexpr std::int32_t kMappedTopics = 1 << 24;

}  // namespace

TextHelpWriter::TextHelpWriter(const WriterServices& services) : HelpWriter(services) {
  std::unique_ptr<PagedStream> store(
      new (std::nothrow) PagedStream(services.Storage, 0, kStorePageSize, services.Storage.BufferOrder));
  if (store && store->Status() == StreamOk) Text = std::move(store);
}

void TextTopicWriter::Restart(std::int32_t topic, unitdocs::Symbol* symbol) {
  Topic = topic;
  Symbol = symbol;
  AtLineStart = true;
  NoWrap = false;
  Marked = false;
  EmphasisDepth = 0;
}

void TextTopicWriter::WriteMarkupLine(std::string_view s) {
  WriteMarkup(s);
  Append("\r\n");
  AtLineStart = true;
}

TextHelpWriter::~TextHelpWriter() = default;

bool TextHelpWriter::Constructed() const { return IndexEntries && Text; }

std::unique_ptr<Stream> TextHelpWriter::NewTopicBuffer() {
  if (spareBuffer_) return std::move(spareBuffer_);
  std::unique_ptr<PagedStream> buffer(
      new (std::nothrow) PagedStream(Storage(), 0, kTopicPageSize, Storage().FastOrder));
  if (!buffer || buffer->Status() != StreamOk) return nullptr;
  // The allocation comes first: when it fails, buffer has not been moved.
  std::unique_ptr<Stream> gathering(
      new (std::nothrow) GatheringStream(std::move(buffer), std::move(spareGathering_), kTopicPageSize));
  if (!gathering) return buffer;
  return gathering;
}

std::unique_ptr<TextTopicWriter> TextHelpWriter::TakeKeptWriter(std::int32_t topic, unitdocs::Symbol* symbol) {
  if (keptWriter_) keptWriter_->Restart(topic, symbol);
  return std::move(keptWriter_);
}

void TextHelpWriter::KeepAfterClosing(TextTopicWriter& writer) {
  // Made once per kept writer, not per topic: only a gathering buffer can be
  // emptied for the next topic without a pass through its storage.
  if (auto* gathering = dynamic_cast<GatheringStream*>(writer.Text.get())) {
    writer.Keeper = this;
    writer.Gathering = gathering;
  }
}

std::int32_t TextHelpWriter::TopicCount() { return Topics.Count(); }

void TextHelpWriter::SetMainTopic(std::int32_t topic) { MainTopic = topic; }

std::int64_t TextHelpWriter::TextSize() {
  FlushStore();
  return Text->GetSize();
}

int TextHelpWriter::TextLost() const {
  // The topics still gathered are handed on first, so that a failure they
  // meet is told (the gathering is the writer's own, not its state).
  const_cast<TextHelpWriter*>(this)->FlushStore();
  if (textLost_ != 0) return textLost_;
  return Text && Text->Status() != StreamOk ? StreamIoResult(*Text) : 0;
}

void TextHelpWriter::NoteFailure(const Stream& stream) {
  if (textLost_ == 0 && stream.Status() != StreamOk) textLost_ = StreamIoResult(stream);
}

void TextHelpWriter::CloseTopic(std::unique_ptr<TopicWriter> writer) {
  if (!writer) return;
  CloseMarkup(*writer);
  Stream& buffer = *writer->Text;
  // A writer this one made has a gathering buffer and is a text topic writer;
  // any other is asked.
  const bool ours = writer->Keeper == this;
  auto* gathering = ours ? static_cast<GatheringStream*>(&buffer) : dynamic_cast<GatheringStream*>(&buffer);
  // Reopening a topic moves the store; a topic closed after that still goes
  // after the last one, not over the text that was read. While topics are
  // gathered for the store, its end is where they go.
  std::int64_t start = storeEnd_;
  if (storeGatheredLength_ == 0) {
    start = Text->GetPos();
    if (start != storeEnd_) {
      Text->Seek(storeEnd_);
      start = Text->GetPos();
    }
  }
  // A topic that never outgrew the gathering buffer goes to the store from
  // it, gathered with the topics before it while the store is sound.
  const std::uint8_t* bytes = nullptr;
  std::size_t count = 0;
  const bool gathered = gathering != nullptr && Text->Status() == StreamOk && textLost_ == 0 &&
                        gathering->WholeBytes(bytes, count) && GatherForStore(bytes, count);
  if (gathered) gathering->ForgetWhole();
  if (!gathered) FlushStore();  // the topics before this one go first
  const bool whole = gathered || (gathering != nullptr && gathering->MoveWholeTo(*Text));
  if (!whole) {
    buffer.Flush();  // every byte written is in the buffer's storage, and its status known
    NoteFailure(buffer);
    // What the buffer kept before it failed is still worth storing.
    buffer.Reset();
    buffer.Seek(0);
    Text->CopyFrom(buffer, buffer.GetSize());
    NoteFailure(buffer);
  }
  NoteFailure(*Text);

  TopicRecord* record = Topics.New(start);  // a shortage ends the run: it cannot go on without its records
  record->Topic = writer->Topic;
  storeEnd_ = gathered ? start + static_cast<std::int64_t>(count) : Text->GetPos();
  const std::int64_t length = std::max<std::int64_t>(storeEnd_ - start, 0);
  // Like a full table: a record that cannot hold the whole topic would lose text.
  if (length > std::numeric_limits<std::uint32_t>::max()) LongCollection<TopicRecord*>::Fail(OverflowError, 0);
  record->Length = static_cast<std::uint32_t>(length);
  auto* text = ours ? static_cast<TextTopicWriter*>(writer.get()) : dynamic_cast<TextTopicWriter*>(writer.get());
  if (text != nullptr) record->Symbol = text->Symbol;

  HighestTopic = std::max(HighestTopic, writer->Topic);
  // A buffer whose bytes all went to the store from its gathering buffer is
  // empty and untouched: its writer serves the next topic.
  if (ours && whole && !keptWriter_) {
    writer.release();
    keptWriter_.reset(text);
    return;
  }
  // The buffer of a writer that is not kept serves the next topic's writer.
  if (whole && !spareBuffer_) {
    writer->Gathering = nullptr;
    spareBuffer_ = std::move(writer->Text);
    return;
  }
  if (gathering != nullptr) spareGathering_ = gathering->ReleaseBuffer();
  // The writer and its buffer go here.
}

bool TextHelpWriter::GatherForStore(const std::uint8_t* bytes, std::size_t count) {
  if (count > kStoreGathering) return false;
  if (!storeGathered_) {
    storeGathered_.reset(new (std::nothrow) std::uint8_t[kStoreGathering]);
    if (!storeGathered_) return false;
  }
  if (count > kStoreGathering - storeGatheredLength_) {
    FlushStore();
    if (Text->Status() != StreamOk) return false;
  }
  if (count != 0) std::memcpy(storeGathered_.get() + storeGatheredLength_, bytes, count);
  storeGatheredLength_ += count;
  return true;
}

void TextHelpWriter::FlushStore() {
  if (storeGatheredLength_ == 0) return;
  Text->Write(storeGathered_.get(), storeGatheredLength_);
  storeGatheredLength_ = 0;
  NoteFailure(*Text);
}

void TextHelpWriter::MapRecords() const {
  const std::size_t count = static_cast<std::size_t>(Topics.Count());
  // Every topic closed so far is at most HighestTopic: room for them all at
  // once. A map that cannot grow ends the run, as a full table does.
  const std::size_t mapped = static_cast<std::size_t>(std::min(std::max(HighestTopic, 0), kMappedTopics - 1)) + 1;
  if (mapped > recordOfTopic_.size()) {
    try {
      recordOfTopic_.resize(mapped, 0);
    } catch (const std::bad_alloc&) {
      LongCollection<std::int32_t>::Fail(OverflowError, 0);
    }
  }
  std::int32_t* map = recordOfTopic_.data();
  for (std::size_t number = mappedRecords_; number < count; ++number) {
    const std::int32_t topic = Topics.Made(number)->Topic;
    if (topic < 0 || topic >= kMappedTopics) continue;
    map[topic] = map[topic] == 0 ? static_cast<std::int32_t>(number + 1) : kSeveralRecords;
  }
  mappedRecords_ = count;
}

std::int64_t TextHelpWriter::FindRecord(std::int32_t topic) const {
  if (topic >= 0 && topic < kMappedTopics) {
    if (mappedRecords_ != static_cast<std::size_t>(Topics.Count())) MapRecords();
    if (static_cast<std::size_t>(topic) >= recordOfTopic_.size()) return -1;
    const std::int32_t number = recordOfTopic_[static_cast<std::size_t>(topic)];
    if (number == 0) return -1;
    if (number != kSeveralRecords) return number - 1;
  }
  for (const TopicRecord* record : Topics)
    if (record->Topic == topic) return static_cast<std::int64_t>(Topics.NumberOf(record));
  return -1;
}

bool TextHelpWriter::FindStored(std::int32_t topic, std::int64_t& offset, std::uint32_t& length, std::size_t* number) {
  if (storeGatheredLength_ != 0) FlushStore();  // the caller reads the store next
  const std::int64_t found = FindRecord(topic);
  if (found < 0) return false;
  if (found == foundNumber_ + 1 && found > 0) {
    offset = Topics.OffsetAfter(static_cast<std::size_t>(found), foundOffset_);
  } else if (found != foundNumber_) {
    offset = Topics.OffsetOf(static_cast<std::size_t>(found));
  } else {
    offset = foundOffset_;
  }
  foundNumber_ = found;
  foundOffset_ = offset;
  length = Topics.Made(static_cast<std::size_t>(found))->Length;
  if (number != nullptr) *number = static_cast<std::size_t>(found);
  return true;
}

std::unique_ptr<TopicWriter> TextHelpWriter::ReopenTopic(std::int32_t topic) {
  FlushStore();
  const std::int64_t number = FindRecord(topic);
  if (number < 0) return nullptr;
  const TopicRecord* record = Topics.Made(static_cast<std::size_t>(number));
  Text->Seek(Topics.OffsetOf(static_cast<std::size_t>(number)));
  // A shortage here ends the run: a topic left out of the file would not.
  std::unique_ptr<Stream> window(new WindowStream(*Text, 0, record->Length));
  std::unique_ptr<TopicWriter> reader(new TxtTopicWriter(topic, nullptr, std::move(window)));
  return reader;
}

std::unique_ptr<Stream> TextHelpWriter::HelpFileText::Gathered(std::unique_ptr<Stream> out, Stream*& gathering) {
  // The allocation comes first: when it fails, out has not been moved.
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kFileGathering]);
  if (!buffer) return out;
  std::unique_ptr<GatheringStream> gathered(
      new (std::nothrow) GatheringStream(std::move(out), std::move(buffer), kFileGathering));
  if (!gathered) return out;
  gathering = gathered.get();
  return gathered;
}

TextHelpWriter::HelpFileText::HelpFileText(std::unique_ptr<Stream> out)
    : text_(Gathered(std::move(out), gathering_), "") {
  TextFile& file = text_.Text();
  file.IoChecks = false;  // the outcome goes back to the driver, which reports it
  file.Rewrite();
}

bool TextHelpWriter::HelpFileText::ReadyForPut() {
  TextFile& file = text_.Text();
  if (file.Buffered() != 0) file.Flush();
  return gathering_ != nullptr && writeError_ == 0 && text_.Status() == StreamOk &&
         file.GetMode() == TextFile::ModeOutput;
}

void TextHelpWriter::HelpFileText::NoteWrite() {
  // The text stream would clear this status before its next operation.
  if (writeError_ == 0 && gathering_->Status() != StreamOk) writeError_ = StreamIoResult(*gathering_);
}

void TextHelpWriter::HelpFileText::Put(std::string_view s) {
  if (!ReadyForPut()) {
    File().Write(s);
    return;
  }
  gathering_->Write(s.data(), s.size());
  NoteWrite();
}

void TextHelpWriter::HelpFileText::PutStored(Stream& store, std::int64_t offset, std::uint32_t length) {
  // Text that lies in one piece of memory is copied from there, without
  // the calls down the store's layers that a read takes.
  if (const std::uint8_t* bytes = store.View(offset, length)) {
    PutViewed(bytes, length);
    return;
  }
  store.Seek(offset);
  if (!ReadyForPut()) {
    text_.CopyFrom(store, length);
  } else {
    static_cast<GatheringStream*>(gathering_)->GatherFrom(store, length);
    NoteWrite();
  }
  NoteRead(store);
}

void TextHelpWriter::HelpFileText::PutViewed(const std::uint8_t* bytes, std::uint32_t length) {
  if (!ReadyForPut()) {
    text_.Write(bytes, length);
    return;
  }
  static_cast<GatheringStream*>(gathering_)->GatherBytes(bytes, length);
  NoteWrite();
}

void TextHelpWriter::HelpFileText::NoteRead(Stream& store) {
  if (readError_ == 0 && store.Status() != StreamOk) readError_ = StreamIoResult(store);
}

WriteStatus TextHelpWriter::HelpFileText::Finish() {
  TextFile& file = text_.Text();
  file.Close();
  text_.Flush();
  int result = file.IoResult();
  if (result == 0) result = StreamIoResult(text_);
  if (result == 0) result = writeError_;
  if (result == 0) result = readError_;
  return static_cast<WriteStatus>(result);
}

}  // namespace unitdocs
