#pragma once
// The queue of unit source files: the files named on the command line (to be
// documented) and the .PAS files of the unit search list (read only when a
// USES clause names them).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_files.h"

namespace unitdocs {

/// One queued source file. Entries never move once queued, so callers may
/// keep pointers to them for the whole run.
struct SourceEntry {
  bool Processed = false;   // read in the current pass
  bool Documented = false;  // named on the command line, not found through /U
  std::string FileName;     // upper-cased path: the name comparisons use
  std::string HostPath;     // the host path the file was found at: opened and shown
};

/// Called with the directory searched (host form, empty or ending in a
/// separator) and the name of a file found in it.
using FoundFileAction = std::function<void(std::string_view directory, std::string_view fileName)>;

/// The ordered list of queued source files; owns its entries.
class SourceQueue {
 public:
  SourceQueue() = default;
  SourceQueue(const SourceQueue&) = delete;
  SourceQueue& operator=(const SourceQueue&) = delete;

  /// Appends an entry for every normal file matching fileSpec (wildcards allowed),
  /// in the order the directory search returns them; a fileSpec that matches
  /// nothing adds nothing. Duplicates are kept.
  void QueueFiles(std::string_view fileSpec, bool documented);

  /// Calls action(directory, file) for every normal file matching fileSpec, sorted
  /// by upper-cased name.
  static void ForEachFile(std::string_view fileSpec, const FoundFileAction& action);
  /// The same, through the listings that paths keeps.
  static void ForEachFileIn(HostPathResolver& paths, std::string_view fileSpec, const FoundFileAction& action);

  /// The first entry whose base name is the unit name, or its first 8
  /// characters, compared upper-cased; null when there is none.
  SourceEntry* FindUnitFile(std::string_view unitName) const;

  /// The first entry that is documented and not processed; null when none.
  /// REQUIRES: Processed only goes from false to true between ResetProcessed calls.
  SourceEntry* NextPending();

  /// Marks every entry unprocessed (between the passes).
  void ResetProcessed();

  /// Number of entries queued.
  std::size_t Count() const { return entries_.size(); }
  /// The entry at a queue position (0-based).
  SourceEntry& At(std::size_t index) const { return *entries_[index]; }

  /// The listings of the directories searched for files, kept for the run;
  /// the scanner looks for include files through them too.
  HostPathResolver Paths;

 private:
  void Append(std::string_view directory, std::string_view fileName, bool documented);

  std::vector<std::unique_ptr<SourceEntry>> entries_;
  std::unordered_map<std::string, std::size_t> firstByBaseName_;  // base name -> first queue position
  std::size_t pendingFrom_ = 0;  // no entry before it is pending
};

}  // namespace unitdocs
