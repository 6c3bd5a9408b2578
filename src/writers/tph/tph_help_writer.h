#pragma once
// The Borland .TPH help file of the Turbo Pascal IDE. Every closed topic is
// kept as a text record and a keyword record in a store; the context table
// maps topic numbers to the text records. WriteFile writes the header, the
// compression, context, index and index tag records, then every topic coded
// again with a compression table chosen from all the text of the run.
//
// The format's fields are narrow: 16-bit record lengths, 24-bit positions,
// a 5-bit count of new characters per index name. The writer never writes a
// record that a reader would misread: it refuses a file whose tables do not
// fit, cuts a topic text that does not fit its record at a line end, and
// shortens an index name whose new part does not fit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/paged_stream.h"
#include "writers/base/help_writer.h"
#include "writers/tph/run_counter.h"
#include "writers/tph/tph_topic_writer.h"

namespace unitdocs {

/// TopicOffset of a topic without text: the 24-bit entry FF FF FF.
constexpr std::int32_t NoTextOffset = 0xFFFFFF;

class TphHelpWriter : public HelpWriter {
 public:
  /// The most topics and index entries a file can hold: their records' data
  /// must fit a 16-bit length.
  static constexpr std::int32_t MaxTopics = 21843;
  static constexpr std::int32_t MaxIndexEntries = 21844;
  /// The most bytes of a record's data, and of a topic's uncoded text.
  static constexpr std::int32_t MaxRecordData = 65535;

  /// A writer with the file title, the table its store is coded with (the
  /// driver gives 15 zero bytes: uncoded) and the header byte after the
  /// version; null when its index or store cannot be created.
  static std::unique_ptr<TphHelpWriter> Create(const WriterServices& services, std::string_view title,
                                               const CompressionTable& compression,
                                               std::uint8_t secondVersionByte);
  /// Destroys the store (or the written file), the run counter and the index.
  ~TphHelpWriter() override;

  /// The highest topic number closed (the context count minus 1).
  std::int32_t TopicCount() override;
  /// The topic's index entries ("  a) " ... for several), or its first line
  /// of text, or "  (No text, no index entry)".
  std::string DescribeTopic(std::int32_t topic) override;
  /// A writer reading the topic's stored text back; null when it has none.
  std::unique_ptr<TopicWriter> ReopenTopic(std::int32_t topic) override;
  /// A TphTopicWriter for topic; null when memory runs out.
  std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol) override;
  /// Ends the open line, stores the topic's text and keyword records and
  /// points its context entry at them.
  void CloseTopic(std::unique_ptr<TopicWriter> writer) override;
  /// Writes the topic's decoded lines, each with CR LF, to file.
  void ListTopic(Stream& file, std::int32_t topic) override;
  /// MainContext of the file header := the low 16 bits of topic.
  void SetMainTopic(std::int32_t topic) override;
  /// Prints that the file cannot be made and why; with detail, also what
  /// exceeds the format and what helps.
  static void Refuse(std::string_view why, std::string_view detail = {});
  /// Writes the .TPH file to out; WriteRefused (after printing why) when the
  /// topics, the index or the file are too large for the format.
  WriteStatus WriteFile(std::unique_ptr<Stream> out) override;
  /// Bytes in the store; after WriteFile, in the written file.
  std::int64_t TextSize() override;
  /// Position of the topic's text record, NoTextOffset when it has none.
  /// Positions in the store may exceed 24 bits; those in the file do not.
  std::int32_t TopicOffset(std::int32_t topic) override;
  int TextLost() const override { return textLost_; }

  /// Number of context entries (topic 0 included).
  std::int32_t ContextCount() const { return contextCount_; }
  /// The table the stored records are coded with; after WriteFile, the
  /// table of the file.
  const CompressionTable& Compression() const { return compression_; }
  std::uint16_t MainContext() const { return mainContext_; }
  std::uint16_t MaxTextSize() const { return maxTextSize_; }
  /// Topics whose text had to be cut to fit a record, in the order cut.
  const std::vector<std::int32_t>& CutTopics() const { return cutTopics_; }

  std::unique_ptr<Stream> Text;                // the store; after WriteFile the written file
  std::unique_ptr<unitdocs::RunCounter> RunCounter;  // null: the records are copied as stored

 private:
  TphHelpWriter(const WriterServices& services, std::string_view title, const CompressionTable& compression,
                std::uint8_t secondVersionByte);

  // File layout (tph_help_writer.cpp).
  bool GrowContexts(std::int64_t capacity);
  void SetContext(std::int32_t topic, std::int64_t position);
  std::int64_t ContextAt(std::int32_t topic) const;
  void WriteHeader(Stream& out);
  void WriteContextRecord(Stream& out);

  // Topic records (tph_topic_records.cpp).
  /// Stores writer's topic at the end of target, coded with table.
  void StoreTopic(TphTopicWriter& writer, Stream& target, const CompressionTable& table);
  /// The uncoded text of writer into topicBytes_; false when it was damaged.
  bool LoadTopicBytes(TphTopicWriter& writer);
  /// The topic at position off of store, coded with table; null when there
  /// is none or its records are unsound.
  std::unique_ptr<TphTopicWriter> ReadTopicBack(std::int64_t off, Stream& store, const CompressionTable& table);
  /// Writes every topic to out; false when a record would start at a
  /// position that the context table cannot hold.
  bool WriteTopics(Stream& out);
  void NoteFailure(const Stream& stream);

  // Index (tph_index.cpp).
  /// The index record and the index tag record, framed; false when either
  /// one's data is longer than a record can hold, after printing which one
  /// and by how much.
  bool BuildIndexRecords(std::string& records);
  /// Keeps count of what entry adds to the index records, and ends the run
  /// with the refusal as soon as one of them can no longer fit.
  void NoteIndexEntry(const IndexEntry& entry);

  std::string shown_;  // an index name or qualifier with stand-ins
  std::uint64_t tagBytes_ = 0;         // the index tag record's data so far
  std::uint64_t leastIndexBytes_ = 2;  // the index record's data so far, at the least

  std::string title_;
  CompressionTable compression_;
  std::uint8_t secondVersionByte_;
  std::uint16_t mainContext_ = 1;
  std::uint16_t maxTextSize_ = 0;
  // The context table: full positions, -1 for none.
  std::unique_ptr<std::int64_t[]> contexts_;
  std::int64_t contextCapacity_ = 0;
  std::int32_t contextCount_ = 0;
  std::vector<std::uint8_t> topicBytes_;  // the topic being stored, uncoded
  std::vector<std::uint8_t> recordBytes_;  // a keyword record being read or written
  std::vector<std::int32_t> cutTopics_;
  int textLost_ = 0;  // I/O result of the first failure that lost text
  bool writingFile_ = false;  // WriteTopics runs: the run counts are complete
};

}  // namespace unitdocs
