#pragma once
// Temporary storage on disk: a buffered file stream over a temporary file in
// one of the temporary directories, deleted when the stream goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/temp_files.h"
#include "storage/file_stream.h"

namespace unitdocs {

/// The largest free space, in bytes, among the file systems of the
/// directories of a ";"-separated list (one that cannot tell counts 0).
std::int64_t TempDiskFree(std::string_view tempList);

class DiskTempStream : public BufferedFileStream {
 public:
  /// Tries the directories of tempList in turn: creates a temporary file,
  /// reserves max(min(maxSize, free space), minSize) bytes for it and sets it
  /// to minSize bytes. A directory that fails is left for the next. When no
  /// directory yields a file, StreamInitError; when the last one made a file
  /// but could not reserve it, that error (the file goes with the stream).
  /// Null when the buffer of bufferSize bytes cannot be allocated.
  static std::unique_ptr<DiskTempStream> Create(std::string_view tempList, std::size_t bufferSize,
                                                std::int64_t minSize, std::int64_t maxSize);
  /// Flushes and closes the file, then deletes it.
  ~DiskTempStream() override;

  /// The full path of the temporary file; empty when none was created.
  const std::string& FileName() const;

  /// Reserves the file's blocks up to end, and somewhat beyond so that a
  /// growing file asks seldom; true when they are reserved.
  bool SecureUpTo(std::int64_t end) override;
  /// Cutting the file gives up the blocks reserved beyond the cut.
  void Truncate() override;

 private:
  DiskTempStream(std::unique_ptr<std::uint8_t[]> buffer, std::size_t bufferSize);

  std::unique_ptr<TempFile> file_;
  std::int64_t secured_ = 0;  // the first secured_ bytes have their blocks reserved
};

}  // namespace unitdocs
