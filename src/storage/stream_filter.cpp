/*
 * Forwards stream operations to a base stream, owned or borrowed, shifting seeks, views and
 * reported positions by the base's starting offset. A base failure is copied into the filter's own
 * status, and from then on reads and writes stay off the base until Reset clears the filter.
 */
#include "storage/stream_filter.h"

#include <cstring>

namespace unitdocs {

// The raw pointer is taken before the move empties base; base_ is declared first, so it is also
// initialised first.
StreamFilter::StreamFilter(std::unique_ptr<Stream> base)
    : base_(base.get()), ownedBase_(std::move(base)) {
  if (base_ == nullptr) {
    Error(StreamBaseError, StreamInitError);
    return;
  }
  CheckBase();
  if (Status() == StreamOk) startPos_ = base_->GetPos();
}

StreamFilter::StreamFilter(Stream& base) : base_(&base) {
  CheckBase();
  if (Status() == StreamOk) startPos_ = base_->GetPos();
}

StreamFilter::~StreamFilter() {
  // An owned base flushes itself as it goes; flushing it here as well would
  // make destroying a deep chain cost the square of its depth.
  if (base_ != nullptr && ownedBase_ == nullptr) StreamFilter::Flush();
}

void StreamFilter::CheckBase() {
  if (base_ != nullptr && base_->Status() != StreamOk) Error(StreamBaseError, base_->Status());
}

bool StreamFilter::CheckStatus() {
  if (base_ == nullptr) {
    if (Status() == StreamOk) Error(StreamBaseError, StreamInitError);
    return false;
  }
  // After Reset on the filter the base still holds its old error, which would make it ignore the
  // next call.
  if (Status() == StreamOk && base_->Status() != StreamOk) base_->Reset();
  return Status() == StreamOk;
}

void StreamFilter::Flush() {
  if (!CheckStatus()) return;
  base_->Flush();
  CheckBase();
}

std::int64_t StreamFilter::GetPos() {
  if (!CheckStatus()) return -1;
  std::int64_t pos = base_->GetPos() - startPos_;
  CheckBase();
  return pos;
}

std::int64_t StreamFilter::GetSize() {
  if (!CheckStatus()) return -1;
  std::int64_t size = base_->GetSize() - startPos_;
  CheckBase();
  return size;
}

void StreamFilter::Read(void* buffer, std::size_t count) {
  if (!CheckStatus()) {
    std::memset(buffer, 0, count);
    return;
  }
  base_->Read(buffer, count);
  CheckBase();
}

void StreamFilter::Seek(std::int64_t position) {
  if (!CheckStatus()) return;
  // With a base that stood at 4 when the filter was made, Seek(10) goes to 14 and GetPos gives 10.
  base_->Seek(position + startPos_);
  CheckBase();
}

void StreamFilter::Truncate() {
  if (!CheckStatus()) return;
  base_->Truncate();
  CheckBase();
}

void StreamFilter::Write(const void* buffer, std::size_t count) {
  if (!CheckStatus()) return;
  base_->Write(buffer, count);
  CheckBase();
}

std::unique_ptr<Stream> StreamFilter::ReleaseBase() {
  // Cleared for a borrowed base too, so an operation before SetBase fails with StreamBaseError
  // instead of using a stale pointer.
  base_ = nullptr;
  return std::move(ownedBase_);
}

void StreamFilter::SetBase(std::unique_ptr<Stream> base) {
  base_ = base.get();
  ownedBase_ = std::move(base);
}

const std::uint8_t* StreamFilter::BaseView(std::int64_t position, std::size_t count) {
  // Tested directly because CheckStatus could reset the base or record an error, and a view must
  // leave both statuses alone.
  if (base_ == nullptr || Status() != StreamOk || base_->Status() != StreamOk) return nullptr;
  return base_->View(position + startPos_, count);
}

void StreamFilter::Prefetch(std::int64_t position, std::size_t count) {
  if (base_ != nullptr) base_->Prefetch(position, count);
}

}  // namespace unitdocs
