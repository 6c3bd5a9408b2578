/*
 * Provides what the output formats share: lookups of a topic's name and qualifier in the index,
 * progress reports, closing of open markup, and translation of a stream's status into an I/O code.
 * The other operations end the run with error 211 unless a derived class overrides them. Both
 * lookups use the list made by the constructor and give an empty string when there is none.
 */
#include "writers/base/help_writer.h"

#include <new>

#include "storage/stream.h"
#include "util/run_end.h"

namespace unitdocs {

int StreamIoResult(const Stream& stream) {
  int s = stream.Status();
  // A filter's own status only says that the stream below failed.
  if (s == StreamBaseError || s == StreamSecondBaseError) s = stream.ErrorInfo();
  switch (s) {
    case StreamOk: return 0;
    case StreamReadError: return 100;
    case StreamWriteError: return 101;
    case StreamGetError:
    case StreamPutError: return 212;
    // A filter with StreamBaseError whose ErrorInfo is StreamWriteError reports 101; a code not
    // listed above gives 5.
    default: return 5;
  }
}

HelpWriter::HelpWriter(const WriterServices& services) : services_(services) {
  IndexEntries.reset(new (std::nothrow) IndexEntryList(services.Names));
  // A list whose first array could not be had is as good as none.
  if (IndexEntries && IndexEntries->Capacity() == 0) IndexEntries.reset();
}

HelpWriter::~HelpWriter() = default;

std::int32_t HelpWriter::TopicCount() { RunError(211); }

std::string HelpWriter::DescribeTopic(std::int32_t topic) {
  if (!IndexEntries) return {};
  IndexEntryList& list = *IndexEntries;
  // In this mode the topic alone is the key, so a key without a name is enough for a binary
  // search. In name order the names would be compared first, hence the scan below.
  if (list.SortMode == SortByTopic) {
    IndexEntry key;
    key.Topic = topic;
    std::int32_t i;
    if (list.FindKey(&key, i)) return std::string(list.NameOf(list.EntryAt(i)));
    return {};
  }
  for (const IndexEntry* entry : list)
    if (entry->Topic == topic) return std::string(list.NameOf(*entry));
  return {};
}

std::string HelpWriter::TopicQualifier(std::int32_t topic) {
  if (!IndexEntries) return {};
  for (const IndexEntry* entry : *IndexEntries)
    if (entry->Topic == topic) return std::string(IndexEntries->QualifierOf(*entry));
  return {};
}

std::unique_ptr<TopicWriter> HelpWriter::ReopenTopic(std::int32_t) { RunError(211); }

std::unique_ptr<TopicWriter> HelpWriter::NewTopic(std::int32_t, Symbol*) { RunError(211); }

void HelpWriter::CloseTopic(std::unique_ptr<TopicWriter>) { RunError(211); }

void HelpWriter::ListTopic(Stream&, std::int32_t) { RunError(211); }

void HelpWriter::SetMainTopic(std::int32_t) { RunError(211); }

WriteStatus HelpWriter::WriteFile(std::unique_ptr<Stream>) { RunError(211); }

void HelpWriter::ReportProgress(std::int32_t done) {
  // Calling an empty std::function would throw.
  if (services_.Progress) services_.Progress(done);
}

std::int64_t HelpWriter::TextSize() { RunError(211); }

std::int32_t HelpWriter::TopicOffset(std::int32_t) { RunError(211); }

void HelpWriter::CloseMarkup(TopicWriter& writer) {
  if (writer.EmphasisDepth != 0) writer.EndEmphasis();
  // The flag is tested first because toggling a closed block would open it.
  if (writer.NoWrap) writer.ToggleWrap();
  if (writer.Marked) writer.ToggleMarked();
}

}  // namespace unitdocs
