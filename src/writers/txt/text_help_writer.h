#pragma once
// The topic keeping shared by the three text formats (LEAFCOMP .TXT, HELPC
// .HDF, TeX): every topic is written, already in its format's markup, into a
// buffer of its own; closing it appends its bytes to one store and records
// where they lie. The format's WriteFile then reads the topics back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collections/long_collection.h"
#include "storage/paged_stream.h"
#include "storage/text_stream.h"
#include "writers/base/help_writer.h"
#include "writers/base/stand_ins.h"
#include "writers/base/topic_writer.h"
#include "writers/txt/topic_list.h"

namespace unitdocs {

class Symbol;

/// A topic writer of a text format: the base writer plus the topic's symbol.
class TextTopicWriter : public TopicWriter {
 public:
  /// A writer for topic appending to text (owned).
  TextTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text)
      : TopicWriter(topic, std::move(text)), Symbol(symbol) {}

  unitdocs::Symbol* Symbol = nullptr;  // the symbol given to NewTopic, or none

  /// Starts over for topic and symbol, as a new writer would: the state the
  /// base classes keep goes back to its start (a format resets its own).
  void Restart(std::int32_t topic, unitdocs::Symbol* symbol);

 protected:
  /// The format's own markup, written as it is.
  void WriteMarkup(std::string_view s) {
    if (s.empty()) return;
    AtLineStart = false;
    Append(s);
  }
  /// WriteMarkup(s), then CR LF.
  void WriteMarkupLine(std::string_view s);
  /// WriteMarkup(WithStandIns(s, replaced, buffer)); a token of plain bytes
  /// goes straight into the gathering buffer, tested as it is copied, when
  /// replaced holds no plain byte (as every format's set).
  void WriteWithStandIns(std::string_view s, const CharSet& replaced, std::string& buffer) {
    if (s.size() <= stand_ins_detail::kShortText && Gathering != nullptr &&
        !replaced.SharesAny(stand_ins_detail::kPlainBytes)) {
      std::uint8_t* to = Gathering->RoomFor(s.size());
      if (to != nullptr && stand_ins_detail::CopyShortPlain(s, to)) {
        Gathering->Took(s.size());
        if (!s.empty()) AtLineStart = false;
        return;
      }
    }
    WriteMarkup(WithStandIns(s, replaced, buffer));
  }
};

class TextHelpWriter : public HelpWriter {
 public:
  /// Destroys the topic records, the store, then the index.
  ~TextHelpWriter() override;
  /// Number of topics closed so far.
  std::int32_t TopicCount() override;
  /// A writer reading the stored bytes of topic through a window on the
  /// store (the first record of that topic); null if it was never closed.
  std::unique_ptr<TopicWriter> ReopenTopic(std::int32_t topic) override;
  /// Closes open markup, appends the topic's bytes to the store and records them.
  void CloseTopic(std::unique_ptr<TopicWriter> writer) override;
  /// Records the contents topic.
  void SetMainTopic(std::int32_t topic) override;
  /// Bytes held in the store.
  std::int64_t TextSize() override;

  /// True when the index, the store and the topic list were all created.
  bool Constructed() const;
  /// 0 while every closed topic is kept whole; otherwise the I/O result
  /// (101 when storage was full) of the first buffer or store failure, after
  /// which a file written from the store would lack text.
  /// Also a failure that reading the store back for the file met.
  int TextLost() const override;

  std::unique_ptr<PagedStream> Text;           // the store: closed topics in closing order
  // One record per closed topic, in closing order (a format may reorder them).
  TopicList Topics;
  std::int32_t MainTopic = 0;
  std::int32_t HighestTopic = 0;

 protected:
  /// The help file as a text device, for a format's WriteFile: I/O errors are
  /// kept, not raised, and Finish gives the outcome for the driver. The bytes
  /// are gathered in a large buffer and handed to the file a buffer at a time.
  class HelpFileText {
   public:
    /// Opens out (taken over) for writing.
    explicit HelpFileText(std::unique_ptr<Stream> out);
    TextFile& File() { return text_.Text(); }
    /// Writes s after what File() was given, copied once into the buffer.
    void Put(std::string_view s);
    /// Writes the length bytes at offset in store after what File() was
    /// given, read straight into the buffer.
    void PutStored(Stream& store, std::int64_t offset, std::uint32_t length);
    /// PutStored for stored bytes that the store let be seen where they lie
    /// (Stream::View).
    void PutViewed(const std::uint8_t* bytes, std::uint32_t length);
    /// Keeps the first read error of store, for a format that reads the
    /// stored bytes itself.
    void NoteRead(Stream& store);
    /// Closes the file: WriteComplete, or the first write or read error.
    WriteStatus Finish();

   private:
    /// The buffer over out, as gathering_ tells it, or out itself when no
    /// buffer can be had.
    static std::unique_ptr<Stream> Gathered(std::unique_ptr<Stream> out, Stream*& gathering);
    /// True when File() has handed its bytes on and nothing has failed.
    bool ReadyForPut();
    void NoteWrite();

    Stream* gathering_ = nullptr;  // owned through text_; null without a buffer
    TextStream text_;
    int readError_ = 0;
    int writeError_ = 0;
  };

  /// The index, the store (8,192-byte pages in the buffer order) and the
  /// topic list; check Constructed afterwards.
  explicit TextHelpWriter(const WriterServices& services);

  /// A new topic's buffer (4,096-byte pages in the fast order), or null when
  /// no storage can give one.
  std::unique_ptr<Stream> NewTopicBuffer();
  /// Where the bytes of the first record of topic lie in the store, and
  /// the record's number in closing order when number is given; false when
  /// it was never closed.
  bool FindStored(std::int32_t topic, std::int64_t& offset, std::uint32_t& length, std::size_t* number = nullptr);
  /// The writer that CloseTopic kept from an earlier topic, restarted for
  /// topic and symbol, or null when none is kept. It is of the class that
  /// the format's NewTopic made and passed to KeepAfterClosing.
  std::unique_ptr<TextTopicWriter> TakeKeptWriter(std::int32_t topic, unitdocs::Symbol* symbol);
  /// Lets CloseTopic keep writer, just made by NewTopic over NewTopicBuffer,
  /// for a later topic instead of destroying it.
  void KeepAfterClosing(TextTopicWriter& writer);

 private:
  // Topic number -> its record's number in closing order plus 1 (0: none), so
  // that reading every topic back costs no search through the records;
  // kSeveralRecords when a topic was closed more than once, which leaves the
  // choice to a search in the records' present order (a format may sort them).
  // Only the file's writing looks topics up, so the map is made then, from
  // the records, rather than grown beside them while the units are read: it
  // then takes no room at the run's fullest.
  static constexpr std::int32_t kSeveralRecords = -1;
  mutable std::vector<std::int32_t> recordOfTopic_;
  mutable std::size_t mappedRecords_ = 0;  // the records in closing order that the map holds
  /// Enters the records closed since the last call in the map.
  void MapRecords() const;
  /// The number in closing order of the first record of topic, or -1.
  std::int64_t FindRecord(std::int32_t topic) const;
  void NoteFailure(const Stream& stream);

  /// Appends the count bytes at bytes to the topics gathered for the store,
  /// handing those on first when they would not fit; false (nothing kept)
  /// when the bytes cannot be gathered.
  bool GatherForStore(const std::uint8_t* bytes, std::size_t count);
  /// Hands the gathered topics to the store.
  void FlushStore();

  int textLost_ = 0;
  std::int64_t storeEnd_ = 0;  // where the next closed topic goes in the store
  // Closed topics on their way to the store, handed on kStoreGathering bytes
  // at a time instead of one topic at a time: they lie at the store's end,
  // which nothing moves meanwhile (everything that reads or asks the store
  // hands them on first).
  static constexpr std::size_t kStoreGathering = 8 * 1024;
  std::unique_ptr<std::uint8_t[]> storeGathered_;
  std::size_t storeGatheredLength_ = 0;
  // The record that FindStored found last and its offset: the formats read
  // the topics nearly in closing order.
  std::int64_t foundNumber_ = -1;
  std::int64_t foundOffset_ = 0;
  // A run opens a topic for nearly every name it declares: the writer of a
  // closed topic, with its gathering buffer and its empty paged stream, is
  // kept for the next one. When the writer is not kept (another format's, or
  // one made while the kept one was out), its empty buffer is; when that
  // holds bytes, its gathering buffer is.
  std::unique_ptr<TextTopicWriter> keptWriter_;
  std::unique_ptr<Stream> spareBuffer_;
  std::unique_ptr<std::uint8_t[]> spareGathering_;
};

}  // namespace unitdocs
