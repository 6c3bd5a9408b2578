#pragma once
// What the writers' tests share: an output file kept in a string, the
// services a help writer borrows from a run, and a topic's bytes so far.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/stream.h"
#include "storage/temp_storage.h"
#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

/// The output file as a string that outlives the stream the writer takes over.
class StringStream : public Stream {
 public:
  explicit StringStream(std::string& bytes) : bytes_(bytes) {}
  std::int64_t GetPos() override { return static_cast<std::int64_t>(pos_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(bytes_.size()); }
  void Read(void* buffer, std::size_t count) override {
    if (pos_ + count > bytes_.size()) {
      std::memset(buffer, 0, count);
      Error(StreamReadError, 0);
      return;
    }
    std::memcpy(buffer, bytes_.data() + pos_, count);
    pos_ += count;
  }
  void Seek(std::int64_t position) override { pos_ = static_cast<std::size_t>(position); }
  void Truncate() override { bytes_.resize(pos_); }
  void Write(const void* buffer, std::size_t count) override {
    if (pos_ > bytes_.size()) bytes_.resize(pos_);
    bytes_.replace(pos_, std::min(count, bytes_.size() - pos_), static_cast<const char*>(buffer), count);
    pos_ += count;
  }

 private:
  std::string& bytes_;
  std::size_t pos_ = 0;
};

/// What a help writer borrows from a run, owned here for one test.
struct TestRun {
  explicit TestRun(const TempStorageConfig& config = TempStorageConfig()) : storage(config) {}
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage;
  ProgressHook progress;
  WriterServices Services() { return WriterServices{names, random, storage, progress}; }
};

/// The bytes a topic's writer holds so far; its position is kept.
inline std::string BytesOf(TopicWriter& w) {
  std::string bytes(static_cast<std::size_t>(w.Text->GetSize()), '\0');
  std::int64_t pos = w.Text->GetPos();
  w.Text->Seek(0);
  w.Text->Read(bytes.data(), bytes.size());
  w.Text->Seek(pos);
  return bytes;
}

}  // namespace unitdocs
