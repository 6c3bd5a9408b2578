/*
 * Collects the source files that match a file spec, finds one by unit name and hands out the
 * documented ones still to be processed. Append enters a file in both the ordered list and the
 * index by base name, which holds positions in that list, so entries must not be moved or removed
 * on their own. NextPending walks the list with a cursor that ResetProcessed sets back.
 */
#include "scanner/source_queue.h"

#include <new>

#include "platform/host_files.h"
#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

namespace {
constexpr int kCollectionOverflow = 214;

bool StartsWithCurrentDirectory(std::string_view path) {
  return path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/');
}
}  // namespace

void SourceQueue::ForEachFile(std::string_view fileSpec, const FoundFileAction& action) {
  HostPathResolver once;
  ForEachFileIn(once, fileSpec, action);
}

void SourceQueue::ForEachFileIn(HostPathResolver& paths, std::string_view fileSpec, const FoundFileAction& action) {
  // Host paths are not cut to the DOS limits: a long path would otherwise
  // silently name another file, or none.
  std::size_t split = fileSpec.size();
  while (split > 0 && !IsPathDelimiter(fileSpec[split - 1])) --split;
  std::string directory(fileSpec.substr(0, split));
  std::string_view pattern = fileSpec.substr(split);
  // File names are appended directly, so a directory ending in another delimiter gets a slash; an
  // empty one stays empty.
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '/';
  std::string hostDirectory = paths.Resolve(directory);
  for (const std::string& name : paths.FindMatching(hostDirectory, pattern)) action(hostDirectory, name);
}

void SourceQueue::QueueFiles(std::string_view fileSpec, bool documented) {
  ForEachFileIn(Paths, fileSpec, [&](std::string_view directory, std::string_view fileName) {
    Append(directory, fileName, documented);
  });
}

void SourceQueue::Append(std::string_view directory, std::string_view fileName, bool documented) {
  try {
    auto entry = std::make_unique<SourceEntry>();
    std::string path(directory);
    path.append(fileName);
    std::string_view shown(path);
    while (StartsWithCurrentDirectory(shown)) shown.remove_prefix(2);
    entry->HostPath = shown;
    entry->FileName = UpperText(shown);
    entry->Documented = documented;
    // Must come before the push_back, while the size is still the position the entry will get.
    firstByBaseName_.emplace(BaseNamePart(entry->FileName), entries_.size());
    entries_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    RunError(kCollectionOverflow);
  }
}

// The earliest queued file wins, not the longer match: for LongUnitName, LONGUNIT at position 2
// beats LONGUNITNAME at 5.
SourceEntry* SourceQueue::FindUnitFile(std::string_view unitName) const {
  // Host file names may hold the whole unit name where DOS kept 8 characters.
  std::size_t best = entries_.size();
  const std::string key = UpperText(unitName);
  const auto consider = [&](const std::string& name) {
    auto found = firstByBaseName_.find(name);
    if (found != firstByBaseName_.end() && found->second < best) best = found->second;
  };
  consider(key);
  if (key.size() > 8) consider(key.substr(0, 8));  // a short name is looked up once
  return best < entries_.size() ? entries_[best].get() : nullptr;
}

// The cursor stays on the entry returned, so the same one comes back until the caller sets
// Processed.
SourceEntry* SourceQueue::NextPending() {
  while (pendingFrom_ < entries_.size()) {
    SourceEntry& entry = *entries_[pendingFrom_];
    if (entry.Documented && !entry.Processed) return &entry;
    ++pendingFrom_;
  }
  return nullptr;
}

void SourceQueue::ResetProcessed() {
  for (auto& entry : entries_) entry->Processed = false;
  pendingFrom_ = 0;
}

}  // namespace unitdocs
