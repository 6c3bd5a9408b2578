#pragma once
// Two streams joined into one: positions from the first part's size on lie in
// the second part.

#include <cstdint>
#include <memory>

#include "storage/stream_filter.h"

namespace unitdocs {

/// The first part never grows: writing at or beyond its end goes to the
/// second part. A chain may be the first part of another chain.
class ChainStream : public StreamFilter {
 public:
  /// Owns both parts; positioned at the start of the second part.
  ChainStream(std::unique_ptr<Stream> first, std::unique_ptr<Stream> second);
  /// Destroys the second part, then the first; each flushes itself.
  ~ChainStream() override;

  void Flush() override;
  std::int64_t GetPos() override { return pos_; }
  std::int64_t GetSize() override;
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  /// StreamTruncateError inside the first part.
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;
  /// Passed on to the part or parts that hold the bytes.
  void Prefetch(std::int64_t position, std::size_t count) override;
  bool CheckStatus() override;

  Stream* Second() const { return second_.get(); }
  std::int64_t FirstSize() const { return firstSize_; }

 private:
  /// If the second part has failed, Error(StreamSecondBaseError, its status).
  void CheckSecond();
  /// Puts the second part where chain position pos_ lies when pos_ is at the
  /// first part's end, so reading or writing on goes from its start.
  void EnterSecond();

  std::unique_ptr<Stream> second_;
  std::int64_t secondStart_ = 0;  // position of the second part when the chain was made
  std::int64_t pos_ = 0;
  std::int64_t firstSize_ = 0;
};

}  // namespace unitdocs
