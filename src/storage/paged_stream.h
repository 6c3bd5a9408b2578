#pragma once
// A stream of unlimited length: it starts in one temporary stream and, when
// that storage refuses a write at its end, continues in a further piece
// chained behind it.

#include <cstdint>

#include "storage/stream_filter.h"
#include "storage/temp_storage.h"

namespace unitdocs {

/// Writes are split at page boundaries, so a memory piece is filled exactly
/// to its capacity before the next piece is needed; every write flushes the
/// newest piece, so that storage that is full shows at once, unless the
/// piece has secured the space for it (a temporary file whose blocks are
/// reserved), when its buffer fills before it is written out. Reading,
/// seeking and overwriting work across the pieces.
class PagedStream : public StreamFilter {
 public:
  /// The first piece := strategy(initSize, pageSize, order); when there is
  /// none the stream is created failed with StreamBaseError.
  PagedStream(TempStrategy strategy, std::int64_t initSize, std::int64_t pageSize,
              const StorageOrder& order);
  /// The same with storage's OpenTempStream as the strategy.
  /// REQUIRES: storage outlives the stream.
  PagedStream(TempStorage& storage, std::int64_t initSize, std::int64_t pageSize,
              const StorageOrder& order);

  void Write(const void* buffer, std::size_t count) override;
  /// The pieces' view: the stream reads their bytes as they are.
  const std::uint8_t* View(std::int64_t position, std::size_t count) override { return BaseView(position, count); }

  std::int64_t PageSize() const { return pageSize_; }
  std::int64_t PageStart() const { return pageStart_; }
  const StorageOrder& Order() const { return order_; }
  /// The piece that grows: the base itself, or the second part of the chain.
  Stream* NewestPiece() const { return newest_; }

 private:
  TempStrategy strategy_;
  std::int64_t initSize_;
  std::int64_t pageSize_;
  StorageOrder order_;
  std::int64_t pageStart_ = 0;
  Stream* newest_;  // the last piece made, owned through the base
  bool held_ = false;  // newest_ may buffer data written without a flush
};

}  // namespace unitdocs
