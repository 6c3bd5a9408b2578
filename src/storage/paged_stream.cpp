#include "storage/paged_stream.h"

#include <new>
#include <utility>

#include "storage/chain_stream.h"

namespace unitdocs {

PagedStream::PagedStream(TempStrategy strategy, std::int64_t initSize, std::int64_t pageSize,
                         const StorageOrder& order)
    : StreamFilter(strategy(initSize, pageSize, order)),
      strategy_(std::move(strategy)),
      initSize_(initSize),
      pageSize_(pageSize),
      order_(order),
      newest_(Base()) {}

PagedStream::PagedStream(TempStorage& storage, std::int64_t initSize, std::int64_t pageSize,
                         const StorageOrder& order)
    : PagedStream(storage.Strategy(), initSize, pageSize, order) {}

void PagedStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t pos = GetPos();
  if (!CheckStatus()) return;
  while (count > 0) {
    std::size_t chunk = count;
    std::int64_t pageEnd = pageStart_ + pageSize_;
    if (pageEnd > pos && pos + static_cast<std::int64_t>(chunk) > pageEnd) {
      chunk = static_cast<std::size_t>(pageEnd - pos);
    }
    // A full disk or exhausted memory must show now, while the data can
    // still go to a new piece; a piece whose space is secured cannot be full.
    const bool secured = newest_ != nullptr && pos >= pageStart_ &&
                         newest_->SecureUpTo(pos - pageStart_ + static_cast<std::int64_t>(chunk));
    if (!secured && held_) {
      // What the piece holds back lies in secured space: failing to write it
      // out is a failure of the data before this write, not a refusal of it.
      held_ = false;
      newest_->Flush();
      if (newest_->Status() != StreamOk) {
        Error(StreamBaseError, newest_->Status());
        return;
      }
    }
    // Bytes held back from an earlier write may go out (and be lost) in this one.
    const bool holding = held_;
    StreamFilter::Write(in, chunk);
    if (secured) {
      held_ = true;
    } else if (newest_ != nullptr) {
      newest_->Flush();
      if (Status() == StreamOk && newest_->Status() != StreamOk) {
        Error(StreamBaseError, newest_->Status());
      }
    }
    if (Status() == StreamOk) {
      count -= chunk;
      in += chunk;
      pos += static_cast<std::int64_t>(chunk);
      continue;
    }
    std::int16_t code = Status();
    std::int16_t info = ErrorInfo();
    Reset();
    if (holding || GetSize() != pos) {
      // Not a refusal at the end of the data: a real failure.
      Error(code, info);
      return;
    }
    Seek(0);  // the chain's first part then counts from its position 0
    std::unique_ptr<Stream> piece = strategy_(initSize_, pageSize_, order_);
    if (piece == nullptr || piece->Status() != StreamOk) {
      Error(StreamBaseError, StreamWriteError);
      return;
    }
    Stream* const made = piece.get();
    // One chain holds every piece side by side, so that a position in an
    // early piece is reached without passing through one chain per piece.
    auto* chain = OwnsBase() ? dynamic_cast<ChainStream*>(Base()) : nullptr;
    if (chain) {
      chain->Append(std::move(piece));
    } else {
      // The chain's memory is had before the base is handed to it (the
      // allocation comes before the arguments): when memory is short, the
      // stream keeps its base and the new piece goes. A shortage inside the
      // chain takes the base with it: until then the stream has no newest
      // piece, and ReleaseBase leaves it none to use.
      newest_ = nullptr;
      auto* joined = new (std::nothrow) ChainStream(ReleaseBase(), std::move(piece));
      if (joined == nullptr) {
        newest_ = Base();
        throw std::bad_alloc();
      }
      SetBase(std::unique_ptr<Stream>(joined));
    }
    newest_ = made;
    pageStart_ = pos;
  }
}

}  // namespace unitdocs
