#pragma once
// What the .TPH writer tests share: a run's services, an output file held in
// a string, and readers of little-endian fields.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/stream.h"
#include "storage/temp_storage.h"
#include "writers/base/help_writer.h"

namespace unitdocs::tph_test {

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

struct TestRun {
  explicit TestRun(const TempStorageConfig& config = TempStorageConfig()) : storage(config) {}
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage;
  ProgressHook progress;
  WriterServices Services() { return WriterServices{names, random, storage, progress}; }
};

/// The 16-bit field at offset of bytes.
inline std::uint32_t Word(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) | static_cast<std::uint8_t>(bytes[offset + 1]) << 8;
}

/// The 24-bit field at offset of bytes.
inline std::uint32_t Word24(const std::string& bytes, std::size_t offset) {
  return Word(bytes, offset) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + 2])) << 16;
}

}  // namespace unitdocs::tph_test
