#pragma once
// The help writer of a run: one per output format. It owns the help index,
// keeps every closed topic, and at the end writes the whole help file. The
// parser opens topics with NewTopic, writes them through the TopicWriter it
// gets, and hands them back with CloseTopic.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "writers/base/index_entry_list.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

class NamePool;
class SortRandom;
class TempStorage;
class Stream;
class Symbol;

/// Called by ReportProgress while the file is written, with a count that each
/// format defines (the driver prints "% complete" from it).
using ProgressHook = std::function<void(std::int32_t done)>;

/// What a help writer borrows from the run for its whole life.
struct WriterServices {
  NamePool& Names;              // interns the index words and qualifiers
  SortRandom& Random;           // the run's sort pivots
  TempStorage& Storage;         // memory managers and storage orders for the paged streams
  const ProgressHook& Progress; // may be empty: then no progress is reported
};

/// The outcome of WriteFile: WriteComplete, an I/O error code (worded by
/// SystemErrorText), or WriteRefused when the writer refused the file and
/// has printed why.
using WriteStatus = std::uint16_t;
constexpr WriteStatus WriteComplete = 0;
constexpr WriteStatus WriteRefused = 0xFFFF;

/// The I/O result that a text file reports for stream's status (0 when it
/// is sound; 101 when storage was full).
int StreamIoResult(const Stream& stream);

class HelpWriter {
 public:
  /// Creates the index. Construction has failed when IndexEntries is null;
  /// derived classes report failure through their own Create.
  explicit HelpWriter(const WriterServices& services);
  HelpWriter(const HelpWriter&) = delete;
  HelpWriter& operator=(const HelpWriter&) = delete;

  // The operations in their fixed order; an operation that a class leaves
  // abstract ends the run with run-time error 211.

  /// Frees the index, the stored topics and the output stream it owns.
  virtual ~HelpWriter();
  /// Number of topics stored so far. Abstract here.
  virtual std::int32_t TopicCount();
  /// One line describing topic: here the name of its index entry, '' if none.
  virtual std::string DescribeTopic(std::int32_t topic);
  /// The qualifier of the first index entry (in list order) for topic, or ''.
  virtual std::string TopicQualifier(std::int32_t topic);
  /// A writer whose Text reads back the stored text of topic; null when the
  /// topic was never stored. Abstract here.
  virtual std::unique_ptr<TopicWriter> ReopenTopic(std::int32_t topic);
  /// Starts topic describing symbol (null for unit and contents topics); null
  /// when memory runs out. Abstract here.
  virtual std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol);
  /// Closes the writer's open markup, stores the topic and destroys the writer.
  /// Abstract here.
  virtual void CloseTopic(std::unique_ptr<TopicWriter> writer);
  /// Writes the topic's decoded lines, each with CR LF, to file. Abstract here.
  virtual void ListTopic(Stream& file, std::int32_t topic);
  /// Marks the contents topic of the file. Abstract here.
  virtual void SetMainTopic(std::int32_t topic);
  /// Writes the finished help file to out, which the writer takes over.
  /// Abstract here.
  virtual WriteStatus WriteFile(std::unique_ptr<Stream> out);
  /// Calls the run's progress hook with done, when one is set.
  virtual void ReportProgress(std::int32_t done);
  /// Bytes held in the topic store. Abstract here.
  virtual std::int64_t TextSize();
  /// Position of the topic's text record (binary format only). Abstract here.
  virtual std::int32_t TopicOffset(std::int32_t topic);
  /// The I/O result of the first failure of the topic store that lost text
  /// (a failed WriteFile is then the store's, not the file's); 0 when none.
  virtual int TextLost() const { return 0; }

  /// Closes every open emphasis, unwrapped block and marked block of writer
  /// through the format's own operations.
  static void CloseMarkup(TopicWriter& writer);

  std::unique_ptr<IndexEntryList> IndexEntries;  // null only if construction failed
  bool MembersShareTopic = false;  // later names of a variable list share the first one's topic

 protected:
  NamePool& Names() const { return services_.Names; }
  SortRandom& Random() const { return services_.Random; }
  TempStorage& Storage() const { return services_.Storage; }

 private:
  WriterServices services_;
};

}  // namespace unitdocs
