#include "storage/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/host_io.h"

namespace unitdocs {

std::unique_ptr<BufferedFileStream> BufferedFileStream::Open(const std::string& path, OpenMode mode,
                                                             std::size_t bufferSize) {
  bufferSize = std::max<std::size_t>(bufferSize, 1);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bufferSize]);
  if (!buffer) return nullptr;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::Update: flags |= O_RDWR; break;
  }
  // The stream first: were it made after the open, a shortage of memory
  // would leave the file open.
  std::unique_ptr<BufferedFileStream> s(new BufferedFileStream(-1, true, std::move(buffer), bufferSize));
  int fd = HostOpen(path.c_str(), flags, 0666);
  if (fd < 0) {
    s->Error(StreamInitError, static_cast<std::int16_t>(errno));
  } else {
    s->AttachFile(fd, true);
  }
  return s;
}

BufferedFileStream::BufferedFileStream(int handle, bool ownsHandle,
                                       std::unique_ptr<std::uint8_t[]> buffer,
                                       std::size_t bufferSize)
    : handle_(-1), ownsHandle_(false), buffer_(std::move(buffer)), bufferSize_(bufferSize) {
  AttachFile(handle, ownsHandle);
}

BufferedFileStream::~BufferedFileStream() { CloseFile(); }

void BufferedFileStream::AttachFile(int handle, bool ownsHandle) {
  handle_ = handle;
  ownsHandle_ = ownsHandle;
  position_ = 0;
  size_ = 0;
  bufferStart_ = 0;
  bufferLength_ = 0;
  dirty_ = false;
  fillEnd_ = -1;
  struct stat st;
  if (handle_ >= 0 && fstat(handle_, &st) == 0) size_ = st.st_size;
}

void BufferedFileStream::CloseFile() {
  if (handle_ < 0) return;
  Flush();
  if (ownsHandle_) close(handle_);
  handle_ = -1;
}

bool BufferedFileStream::WriteOut(const std::uint8_t* data, std::size_t count, std::int64_t at) {
  while (count > 0) {
    ssize_t n = HostWriteAt(handle_, data, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
      Error(StreamAccessError, static_cast<std::int16_t>(errno));
      return false;
    }
    if (n <= 0) {
      Error(StreamWriteError, static_cast<std::int16_t>(n < 0 ? errno : ENOSPC));
      return false;
    }
    data += n;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

void BufferedFileStream::Flush() {
  if (Status() != StreamOk || !dirty_) return;
  dirty_ = false;
  std::size_t length = bufferLength_;
  bufferLength_ = 0;
  if (!WriteOut(buffer_.get(), length, bufferStart_)) {
    // What did not reach the file is gone, and so is what reached it from
    // the failed buffer: the data ends where the buffer began, or sooner if
    // the file is shorter. A refusal at the end of the data then shows as
    // one, as it does for a write that goes out unbuffered, whatever part of
    // the buffer the file took before it was full.
    struct stat st;
    if (fstat(handle_, &st) == 0) size_ = std::min<std::int64_t>(st.st_size, bufferStart_);
  }
}

void BufferedFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (Status() == StreamOk && position_ + static_cast<std::int64_t>(count) > size_) {
    Error(StreamReadError, 0);
  }
  if (Status() == StreamOk) Flush();
  while (Status() == StreamOk && count > 0) {
    if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
      std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
      std::size_t n = std::min(count, bufferLength_ - offset);
      std::memcpy(out, buffer_.get() + offset, n);
      out += n;
      count -= n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    // A read larger than the buffer goes straight into the caller's memory.
    bool direct = count >= bufferSize_;
    std::uint8_t* target = direct ? out : buffer_.get();
    // Reading on from the last fill doubles the read-ahead, up to the whole
    // buffer; a jump elsewhere (topics taken in another order than they were
    // stored) starts again from the least, so that a short read there does
    // not bring in a whole buffer that the next jump throws away.
    readAhead_ = position_ == fillEnd_ ? std::min(readAhead_ * 2, bufferSize_) : std::min(kLeastReadAhead, bufferSize_);
    std::size_t want = direct ? count : std::max(count, readAhead_);
    ssize_t n = pread(handle_, target, want, position_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Error(n < 0 ? StreamAccessError : StreamReadError, static_cast<std::int16_t>(n < 0 ? errno : 0));
      break;
    }
    fillEnd_ = position_ + n;
    if (direct) {
      out += n;
      count -= static_cast<std::size_t>(n);
      position_ += n;
    } else {
      bufferStart_ = position_;
      bufferLength_ = static_cast<std::size_t>(n);
    }
  }
  if (count > 0) std::memset(out, 0, count);
}

void BufferedFileStream::Seek(std::int64_t position) {
  if (Status() != StreamOk) return;
  if (position < 0) {
    Error(StreamReadError, 0);
    return;
  }
  position_ = position;
}

void BufferedFileStream::Truncate() {
  if (Status() != StreamOk) return;
  Flush();
  if (Status() != StreamOk) return;
  if (ftruncate(handle_, position_) != 0) {
    Error(StreamAccessError, static_cast<std::int16_t>(errno));
    return;
  }
  size_ = position_;
  bufferLength_ = 0;  // read-ahead beyond the new end is stale
}

void BufferedFileStream::Write(const void* buffer, std::size_t count) {
  if (Status() != StreamOk || count == 0) return;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (!dirty_) {
    bufferLength_ = 0;  // drop read-ahead: the buffer now collects writes
  } else if (position_ != bufferStart_ + static_cast<std::int64_t>(bufferLength_) ||
             bufferLength_ + count > bufferSize_) {
    Flush();
    if (Status() != StreamOk) return;
  }
  if (count >= bufferSize_) {
    if (!WriteOut(in, count, position_)) return;
  } else {
    if (!dirty_) {
      bufferStart_ = position_;
      dirty_ = true;
    }
    std::memcpy(buffer_.get() + bufferLength_, in, count);
    bufferLength_ += count;
  }
  position_ += static_cast<std::int64_t>(count);
  size_ = std::max(size_, position_);
}

}  // namespace unitdocs
