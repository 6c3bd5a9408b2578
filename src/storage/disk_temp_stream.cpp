#include "storage/disk_temp_stream.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace unitdocs {

std::int64_t TempDiskFree(std::string_view tempList) {
  std::string list(tempList);
  std::int64_t best = 0;
  // NextTempDir leaves the last entry in the list: stop once it has been taken.
  for (bool more = true; more;) {
    more = list.find(';') != std::string::npos;
    best = std::max(best, FileSystemFreeBytes(NextTempDir(list)));
  }
  return best;
}

DiskTempStream::DiskTempStream(std::unique_ptr<std::uint8_t[]> buffer, std::size_t bufferSize)
    : BufferedFileStream(-1, false, std::move(buffer), bufferSize) {}

void DiskStreamSet::RemoveFiles() {
  // RemoveFile erases the stream from live_, which invalidates its iterator, so each round starts
  // at begin() again. The error is set after the file is gone, so Error does not note it as a
  // directory's failure.
  while (!live_.empty()) {
    DiskTempStream* stream = *live_.begin();
    stream->RemoveFile();
    stream->Error(StreamAccessError, EBADF);
  }
}

void DiskTempStream::RemoveFile() {
  CloseFile();
  file_.reset();
  if (set_) set_->live_.erase(this);
  set_ = nullptr;
}

std::unique_ptr<DiskTempStream> DiskTempStream::Create(std::string_view tempList,
                                                       std::size_t bufferSize,
                                                       std::int64_t minSize, std::int64_t maxSize,
                                                       DiskStreamSet* set) {
  bufferSize = std::max<std::size_t>(bufferSize, 1);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bufferSize]);
  if (!buffer) return nullptr;
  std::unique_ptr<DiskTempStream> s(new DiskTempStream(std::move(buffer), bufferSize));
  minSize = std::max<std::int64_t>(minSize, 0);
  std::int64_t reserve = std::max(std::min(maxSize, TempDiskFree(tempList)), minSize);
  std::string list(tempList);
  int lastError = 0;
  for (bool more = true; more;) {
    more = list.find(';') != std::string::npos;
    s->directory_ = NextTempDir(list);
    auto file = std::make_unique<TempFile>(s->directory_);
    if (file->Handle() < 0) {
      lastError = file->Error();
      continue;
    }
    s->Reset();
    s->AttachFile(file->Handle(), false);
    s->file_ = std::move(file);
    if (int rc = s->file_->Reserve(reserve); rc != 0) {
      s->Error(StreamWriteError, static_cast<std::int16_t>(rc));
    }
    // A new file is empty; cutting it to its own size would give up the
    // blocks just reserved beyond its end, and cost the file system a
    // release of them.
    if (minSize != s->GetSize()) {
      s->Seek(minSize);
      s->Truncate();
    }
    s->Seek(0);
    if (s->Status() == StreamOk || !more) {
      if (set) {
        set->live_.insert(s.get());
        s->set_ = set;
      }
      return s;
    }
    // This directory cannot take the file: remove it and try the next.
    s->CloseFile();
    s->file_.reset();
  }
  if (!s->file_) s->Error(StreamInitError, static_cast<std::int16_t>(lastError));
  return s;
}

DiskTempStream::~DiskTempStream() { RemoveFile(); }

bool DiskTempStream::SecureUpTo(std::int64_t end) {
  if (end <= secured_) return true;
  if (!reservable_ || !file_ || Status() != StreamOk) return false;
  // Ahead of the data by what it holds (at least 64 KB, at most 64 MB), so
  // that a file growing to N bytes asks about log N times.
  constexpr std::int64_t kLeastAhead = 64 * 1024;
  constexpr std::int64_t kMostAhead = 64 * 1024 * 1024;
  // From secured_ 0, an end of 1000 asks for 66,536 bytes; an end of 70,000 then asks for 136,536.
  // If the larger request fails, the exact end is tried alone.
  const std::int64_t ahead = std::clamp(secured_, kLeastAhead, kMostAhead);
  for (std::int64_t want : {end + ahead, end}) {
    if (file_->ReserveBlocks(want)) {
      secured_ = want;
      return true;
    }
    // A file system without the service says so every time: stop asking.
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
      reservable_ = false;
      return false;
    }
  }
  return false;
}

void DiskTempStream::Truncate() {
  BufferedFileStream::Truncate();
  // A mark left beyond the cut would make SecureUpTo answer true for blocks that were given up.
  secured_ = std::min(secured_, GetSize());
}

void DiskTempStream::Error(std::int16_t code, std::int16_t info) {
  BufferedFileStream::Error(code, info);
  // A later failure overwrites an earlier one in the record.
  if (failures_ && file_ && (code == StreamWriteError || code == StreamAccessError)) *failures_ = {directory_, info};
}

const std::string& DiskTempStream::FileName() const {
  static const std::string kNone;
  return file_ ? file_->Path() : kNone;
}

}  // namespace unitdocs
