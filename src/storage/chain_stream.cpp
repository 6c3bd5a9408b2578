#include "storage/chain_stream.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

ChainStream::ChainStream(std::unique_ptr<Stream> first, std::unique_ptr<Stream> second)
    : StreamFilter(std::move(first)), second_(std::move(second)) {
  CheckSecond();
  firstSize_ = StreamFilter::GetSize();
  if (Status() == StreamOk) secondStart_ = second_->GetPos();
  pos_ = firstSize_;
}

ChainStream::~ChainStream() {
  // Each part flushes itself as it is destroyed: the second part first, then
  // the first with the StreamFilter that owns it.
  second_.reset();
}

void ChainStream::CheckSecond() {
  if (second_ == nullptr) {
    if (Status() == StreamOk) Error(StreamSecondBaseError, StreamInitError);
  } else if (second_->Status() != StreamOk) {
    Error(StreamSecondBaseError, second_->Status());
  }
}

bool ChainStream::CheckStatus() {
  if (!StreamFilter::CheckStatus()) return false;
  if (second_ == nullptr) {
    CheckSecond();
    return false;
  }
  if (second_->Status() != StreamOk) second_->Reset();
  return true;
}

void ChainStream::EnterSecond() {
  if (pos_ == firstSize_) {
    second_->Seek(secondStart_);
    CheckSecond();
  }
}

std::int64_t ChainStream::GetSize() {
  if (!CheckStatus()) return -1;
  std::int64_t size = firstSize_ + second_->GetSize() - secondStart_;
  CheckSecond();
  return size;
}

void ChainStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!CheckStatus()) {
    std::memset(out, 0, count);
    return;
  }
  if (pos_ < firstSize_) {
    std::size_t part = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), firstSize_ - pos_));
    StreamFilter::Read(out, part);
    out += part;
    count -= part;
    pos_ += static_cast<std::int64_t>(part);
  }
  if (count > 0 && Status() == StreamOk) {
    EnterSecond();
    if (Status() == StreamOk) {
      second_->Read(out, count);
      CheckSecond();
      pos_ += static_cast<std::int64_t>(count);
      return;
    }
  }
  if (Status() != StreamOk) std::memset(out, 0, count);
}

void ChainStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (!CheckStatus()) return;
  if (pos_ < firstSize_) {
    std::size_t part = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), firstSize_ - pos_));
    StreamFilter::Write(in, part);
    in += part;
    count -= part;
    pos_ += static_cast<std::int64_t>(part);
  }
  if (count > 0 && Status() == StreamOk) {
    EnterSecond();
    if (Status() != StreamOk) return;
    second_->Write(in, count);
    CheckSecond();
    pos_ += static_cast<std::int64_t>(count);
  }
}

void ChainStream::Seek(std::int64_t position) {
  if (position < firstSize_) {
    StreamFilter::Seek(position);
  } else if (CheckStatus()) {
    second_->Seek(position - firstSize_ + secondStart_);
    CheckSecond();
  }
  if (Status() == StreamOk) pos_ = position;
}

void ChainStream::Truncate() {
  if (!CheckStatus()) return;
  if (pos_ < firstSize_) {
    Error(StreamTruncateError, 0);
  } else {
    EnterSecond();
    second_->Truncate();
    CheckSecond();
  }
}

void ChainStream::Prefetch(std::int64_t position, std::size_t count) {
  const std::int64_t end = position + static_cast<std::int64_t>(count);
  if (position < firstSize_) StreamFilter::Prefetch(position, static_cast<std::size_t>(std::min(end, firstSize_) - position));
  if (end > firstSize_ && second_ != nullptr) {
    const std::int64_t from = std::max(position, firstSize_);
    second_->Prefetch(from - firstSize_ + secondStart_, static_cast<std::size_t>(end - from));
  }
}

void ChainStream::Flush() {
  StreamFilter::Flush();
  if (Status() == StreamOk && second_ != nullptr) {
    second_->Flush();
    CheckSecond();
  }
}

}  // namespace unitdocs
