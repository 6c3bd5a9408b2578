#pragma once
// A stream over a host file with one buffer for reading and writing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "storage/stream.h"

namespace unitdocs {

class BufferedFileStream : public Stream {
 public:
  enum class OpenMode { Create, Read, Update };  // Create truncates or makes the file

  /// Opens path; StreamInitError with the host's error number when it cannot
  /// be opened. Null when the buffer cannot be allocated.
  static std::unique_ptr<BufferedFileStream> Open(const std::string& path, OpenMode mode,
                                                  std::size_t bufferSize = 2048);
  /// Flushes and closes the file.
  ~BufferedFileStream() override;

  /// Writes the buffered data to the file: StreamAccessError with the host's
  /// error number when the write fails, StreamWriteError when fewer bytes
  /// were taken (the storage is full).
  void Flush() override;
  std::int64_t GetPos() override { return position_; }
  std::int64_t GetSize() override { return size_; }
  /// Beyond the data: StreamReadError, buffer zero-filled.
  void Read(void* buffer, std::size_t count) override;
  /// Any position; writing beyond the data leaves zeros in the gap.
  void Seek(std::int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;

  int Handle() const { return handle_; }

 protected:
  /// A stream over an open descriptor, with a buffer of bufferSize bytes.
  /// REQUIRES: buffer holds bufferSize bytes (at least 1).
  BufferedFileStream(int handle, bool ownsHandle, std::unique_ptr<std::uint8_t[]> buffer,
                     std::size_t bufferSize);
  /// Flushes, then closes the descriptor when owned; the stream then has no file.
  void CloseFile();
  /// Takes a new descriptor (after a failed attempt has been closed): clears
  /// the position, size and buffer.
  void AttachFile(int handle, bool ownsHandle);

 private:
  bool WriteOut(const std::uint8_t* data, std::size_t count, std::int64_t at);

  int handle_;
  bool ownsHandle_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t bufferSize_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;         // including buffered data not yet written
  std::int64_t bufferStart_ = 0;  // file position of buffer_[0]
  std::size_t bufferLength_ = 0;  // valid bytes in the buffer
  bool dirty_ = false;            // the buffer holds data to write, else data read
  static constexpr std::size_t kLeastReadAhead = 4096;
  std::size_t readAhead_ = kLeastReadAhead;  // bytes the last fill asked for
  std::int64_t fillEnd_ = -1;                 // file position where the last read from the file ended
};

}  // namespace unitdocs
