#pragma once
// The run from end to end: start-up, the two passes over the queued units,
// the contents topic, the statistics, the help file, and the advice printed
// when the tables run out of memory.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "driver/program_end.h"
#include "scanner/source_queue.h"
#include "parser/parser.h"
#include "parser/run_state.h"
#include "scanner/scanner.h"
#include "storage/temp_storage.h"
#include "symbols/symbol_table.h"
#include "symbols/topic_counter.h"
#include "util/settings.h"
#include "writers/base/help_writer.h"

namespace unitdocs {

/// The advice printed when memory runs out; the /L line only when the link
/// buffer is not on disk already.
void ShowOutOfMemoryAdvice(std::ostream& console, bool linkBufferOnDisk);

/// Everything one run owns, in the order it is built (and torn down backwards).
class RunDriver {
 public:
  /// A run writing its console output to console; terminal says whether the
  /// in-place progress redraws are shown there.
  RunDriver(std::ostream& console, bool terminal, const TempStorageConfig& storage = {});
  ~RunDriver();
  RunDriver(const RunDriver&) = delete;
  RunDriver& operator=(const RunDriver&) = delete;

  /// The main sequence on the program's arguments; returns the exit code.
  int Main(const std::vector<std::string>& args);

  /// The passes, the contents topic, statistics and the help file.
  void Run();

  /// The driver's "% complete" printer, installed as the writers' progress hook.
  void ShowPercentComplete(std::int32_t done);

  /// The exit procedure: turns run-time error 214 into advice on freeing memory.
  void OutOfMemoryReport(RunExitState& state);

  RunSettings Settings;
  SourceQueue Queue;
  std::function<std::uint32_t()> TickCounter;  // BiosTickCount unless replaced
  std::uint32_t ProgressNextTick = 0;

 private:
  /// The help writer for the chosen format; ends the run when it cannot be made.
  std::unique_ptr<HelpWriter> CreateHelpWriter();
  /// The conversion of source text from the /C code page to UTF-8, for the
  /// TeX and HTML writers; ends the run when the C library has none.
  std::unique_ptr<Utf8Converter> OpenSourceConverter();
  /// Writes the help file beside its target under a temporary name and renames
  /// it over the target only when it is complete; an existing FIFO or device
  /// is written into instead (WriteIntoStream).
  void WriteHelpFile();
  /// Writes the help file into an existing FIFO or device, which a rename
  /// would replace.
  void WriteIntoStream(const std::string& target);
  /// Has the help writer write the whole file into the file at path.
  void WriteHelpFileAt(const std::string& path);
  /// Ends the run with what + the output name + the text of a host error.
  [[noreturn]] void FailWriting(const char* what, int error);
  void WriteStatistics();
  /// A failure of the temporary store: its directory and the host's reason.
  static std::string StoreFailureText(const TempStorage::Failure& failure);
  /// Ends the run with the temporary store's failure when it has failed,
  /// else as out of memory: what a writer or topic that cannot be made means.
  [[noreturn]] void EndStoreFailureOrOutOfMemory();
  /// Ends the run for text the topic store lost (ioResult says how), naming
  /// the store's directory and reason where a temporary file failed.
  [[noreturn]] void EndTextLost(int ioResult);

  std::ostream& console_;
  bool terminal_;
  ProgramEnd programEnd_;
  NamePool names_{0, 128};
  SortRandom random_;
  TopicCounter topics_;
  TempStorage storage_;
  ProgressHook progress_;
  SymbolTable symbols_{names_, topics_};
  Scanner scanner_;
  Symbol* unitList_ = nullptr;
  std::unique_ptr<HelpWriter> writer_;
  std::unique_ptr<RunState> state_;
  std::unique_ptr<Parser> parser_;
};

}  // namespace unitdocs
