#pragma once
// The stream interface shared by every temporary storage kind and filter.
//
// Streams never raise: the first error is recorded in Status and ErrorInfo
// and every later operation does nothing until Reset. A read that cannot
// deliver its bytes fills the caller's buffer with zeros.

#include <cstddef>
#include <cstdint>

namespace unitdocs {

// Status codes.
constexpr std::int16_t StreamOk = 0;
constexpr std::int16_t StreamAccessError = -1;      // a host or memory-manager call failed; info: its code
constexpr std::int16_t StreamInitError = -2;        // could not be created; info: driver code, -1 if no manager
constexpr std::int16_t StreamReadError = -3;        // read or seek beyond the data
constexpr std::int16_t StreamWriteError = -4;       // the data could not be written (storage full)
constexpr std::int16_t StreamGetError = -5;         // object input failed
constexpr std::int16_t StreamPutError = -6;         // object output failed
constexpr std::int16_t StreamBaseError = 3;         // error in a filter's base; info: the base's status
constexpr std::int16_t StreamTruncateError = 7;     // a chain cannot truncate inside its first part
constexpr std::int16_t StreamSecondBaseError = 8;   // error in a chain's second part; info: its status

class Stream {
 public:
  Stream() = default;
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  /// Records an error: Status := code, ErrorInfo := info; nothing else.
  virtual void Error(std::int16_t code, std::int16_t info);
  /// Delivers buffered data to the storage below; nothing by default.
  virtual void Flush();
  virtual std::int64_t GetPos() = 0;
  virtual std::int64_t GetSize() = 0;
  /// Reads count bytes at the position into buffer.
  virtual void Read(void* buffer, std::size_t count) = 0;
  virtual void Seek(std::int64_t position) = 0;
  /// Cuts the stream at the current position.
  virtual void Truncate() = 0;
  /// Writes count bytes from buffer at the position.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  /// Makes sure, where the storage can promise it, that writing the stream's
  /// first end bytes cannot fail for want of space; true when it is sure.
  /// By default false: only a write can tell.
  virtual bool SecureUpTo(std::int64_t /*end*/) { return false; }
  /// A hint that count bytes from position will be read soon: storage in
  /// memory asks the processor to fetch them meanwhile. Nothing that can be
  /// seen changes; by default it does nothing.
  virtual void Prefetch(std::int64_t /*position*/, std::size_t /*count*/) {}
  /// The count bytes from position, where the storage holds them together
  /// in memory and reading them would succeed: they can be taken there
  /// without a copy. Null otherwise (by default), when the caller reads
  /// them. Neither the position nor the status changes; the bytes stay
  /// valid until the stream is next written, resized or destroyed.
  virtual const std::uint8_t* View(std::int64_t /*position*/, std::size_t /*count*/) { return nullptr; }

  /// Clears the error: Status := 0, ErrorInfo := 0.
  void Reset() { status_ = StreamOk; errorInfo_ = 0; }
  /// Copies count bytes from source's position to this stream's position, in
  /// pieces; it goes on to the end whatever errors either stream meets.
  void CopyFrom(Stream& source, std::int64_t count);

  std::int16_t Status() const { return status_; }
  std::int16_t ErrorInfo() const { return errorInfo_; }

 private:
  std::int16_t status_ = StreamOk;
  std::int16_t errorInfo_ = 0;
};

/// Asks the processor to fetch the cache lines that hold the count bytes
/// from bytes: what Prefetch does for storage in memory.
inline void PrefetchLines(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::uintptr_t kLine = 64;
  const auto end = reinterpret_cast<std::uintptr_t>(bytes) + count;
  for (std::uintptr_t line = reinterpret_cast<std::uintptr_t>(bytes) & ~(kLine - 1); line < end; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace unitdocs
