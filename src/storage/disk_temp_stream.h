#pragma once
// Temporary storage on disk: a buffered file stream over a temporary file in
// one of the temporary directories, deleted when the stream goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/temp_files.h"
#include "storage/file_stream.h"

namespace unitdocs {

/// The largest free space, in bytes, among the file systems of the
/// directories of a ";"-separated list (one that cannot tell counts 0).
std::int64_t TempDiskFree(std::string_view tempList);

/// Where temporary storage on disk failed: the directory and the host's
/// error number (0 while nothing failed).
struct TempDirFailure {
  std::string Directory;
  int Error = 0;
};

class DiskTempStream;

/// The disk streams of a run that still have a file, so that the files can
/// all be deleted when the run ends, whether or not their streams are
/// destroyed then (a process that ends leaves its memory to the system).
class DiskStreamSet {
 public:
  DiskStreamSet() = default;
  DiskStreamSet(const DiskStreamSet&) = delete;
  DiskStreamSet& operator=(const DiskStreamSet&) = delete;
  /// Deletes the files that remain.
  ~DiskStreamSet() { RemoveFiles(); }

  /// Closes and deletes the file of every stream in the set; the streams
  /// then fail (StreamAccessError) at every use.
  void RemoveFiles();

 private:
  friend class DiskTempStream;
  std::unordered_set<DiskTempStream*> live_;
};

class DiskTempStream : public BufferedFileStream {
 public:
  /// Tries the directories of tempList in turn: creates a temporary file,
  /// reserves max(min(maxSize, free space), minSize) bytes for it and sets it
  /// to minSize bytes. A directory that fails is left for the next. When no
  /// directory yields a file, StreamInitError; when the last one made a file
  /// but could not reserve it, that error (the file goes with the stream).
  /// Null when the buffer of bufferSize bytes cannot be allocated.
  /// A stream with a file joins set, when given, until the file is deleted.
  /// REQUIRES: set outlives the stream.
  static std::unique_ptr<DiskTempStream> Create(std::string_view tempList, std::size_t bufferSize,
                                                std::int64_t minSize, std::int64_t maxSize,
                                                DiskStreamSet* set = nullptr);
  /// Flushes and closes the file, then deletes it.
  ~DiskTempStream() override;

  /// The full path of the temporary file; empty when none was created.
  const std::string& FileName() const;
  /// The directory of the last attempt (where the file is, when there is one).
  const std::string& Directory() const { return directory_; }

  /// Reserves the file's blocks up to end, and somewhat beyond so that a
  /// growing file asks seldom; true when they are reserved.
  bool SecureUpTo(std::int64_t end) override;
  /// Cutting the file gives up the blocks reserved beyond the cut.
  void Truncate() override;
  /// Records the error; a failed write or access of the file is also noted
  /// in the record given to ReportFailuresTo.
  void Error(std::int16_t code, std::int16_t info) override;
  /// From now on, failures of the file are noted in record.
  /// REQUIRES: record outlives the stream.
  void ReportFailuresTo(TempDirFailure* record) { failures_ = record; }

 private:
  DiskTempStream(std::unique_ptr<std::uint8_t[]> buffer, std::size_t bufferSize);
  friend class DiskStreamSet;
  /// Closes and deletes the file now and leaves the set.
  void RemoveFile();

  std::unique_ptr<TempFile> file_;
  DiskStreamSet* set_ = nullptr;
  std::int64_t secured_ = 0;  // the first secured_ bytes have their blocks reserved
  bool reservable_ = true;    // false once the file system could not reserve at all
  std::string directory_;
  TempDirFailure* failures_ = nullptr;
};

}  // namespace unitdocs
