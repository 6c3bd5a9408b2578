/*
 * Presents several streams as one run of positions. A position is looked up in starts_ to find its
 * part, then translated with offsets_ into that part's own position. pos_ is the chain's position,
 * and at_ remembers which part already stands there, so that transfers in sequence need no new
 * seek. A later part's failure becomes the chain's error, and CheckStatus resets that part once
 * the chain's own status is good again.
 */
#include "storage/chain_stream.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

ChainStream::ChainStream(std::unique_ptr<Stream> first, std::unique_ptr<Stream> second)
    : StreamFilter(std::move(first)) {
  starts_.push_back(0);
  if (second == nullptr) {
    if (Status() == StreamOk) Error(StreamSecondBaseError, StreamInitError);
    return;
  }
  // The second part is in place before the size is asked for: the check of
  // the chain's status looks at it.
  later_.push_back(std::move(second));
  CheckPart(1);
  const std::int64_t firstSize = StreamFilter::GetSize();
  starts_.push_back(firstSize);
  // Bytes of the part before this position stay outside the chain.
  offsets_.push_back(Status() == StreamOk ? later_.back()->GetPos() : 0);
  pos_ = firstSize;
}

ChainStream::~ChainStream() {
  // Each part flushes itself as it is destroyed: the last part first, then
  // the first with the StreamFilter that owns it.
  while (!later_.empty()) later_.pop_back();
}

void ChainStream::Append(std::unique_ptr<Stream> part) {
  // The present end becomes the join: positions from it on map to the new part, so the former last
  // part can no longer grow through the chain.
  const std::int64_t start = GetSize();
  const std::int64_t offset = part->GetPos();
  // Room first: a shortage of memory leaves the chain as it was.
  if (later_.size() == later_.capacity()) later_.reserve(later_.size() * 2 + 4);
  if (starts_.size() == starts_.capacity()) starts_.reserve(starts_.size() * 2 + 4);
  if (offsets_.size() == offsets_.capacity()) offsets_.reserve(offsets_.size() * 2 + 4);
  // With the room reserved, none of the three insertions reallocates, so starts_ stays exactly one
  // entry longer than later_ and offsets_.
  later_.push_back(std::move(part));
  starts_.push_back(start);
  offsets_.push_back(offset);
  pos_ = start;
  at_ = kNoPart;
  CheckPart(later_.size());
}

std::size_t ChainStream::PartAt(std::int64_t position) const {
  // A position at a join lies in the later part, one beyond the end in the
  // last part; an empty part holds nothing.
  const auto after = std::upper_bound(starts_.begin() + 1, starts_.end(), position);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void ChainStream::CheckPart(std::size_t index) {
  if (index == 0 || index > later_.size()) return;
  const std::int16_t status = later_[index - 1]->Status();
  if (status != StreamOk) {
    Error(StreamSecondBaseError, status);
    // Remembered so that CheckStatus can reset this part later, even when it is not the last one.
    failed_ = index;
  }
}

void ChainStream::SeekPart(std::size_t index, std::int64_t position) {
  if (index == 0) {
    StreamFilter::Seek(position);
  } else {
    // For a part that starts at 100 and was joined at its own position 16, chain position 130 is
    // 130 - 100 + 16 = 46.
    later_[index - 1]->Seek(position - starts_[index] + offsets_[index - 1]);
    CheckPart(index);
  }
}

void ChainStream::Enter(std::size_t index) {
  if (index == at_) return;
  SeekPart(index, pos_);
  // After a failed seek the part's position is unknown, so the next transfer has to seek again.
  at_ = Status() == StreamOk ? index : kNoPart;
}

bool ChainStream::CheckStatus() {
  if (!StreamFilter::CheckStatus()) return false;
  if (later_.empty()) {
    Error(StreamSecondBaseError, StreamInitError);
    return false;
  }
  // The error of a part that the chain no longer holds is cleared on it.
  if (failed_ != kNoPart) {
    if (later_[failed_ - 1]->Status() != StreamOk) later_[failed_ - 1]->Reset();
    failed_ = kNoPart;
  }
  if (later_.back()->Status() != StreamOk) later_.back()->Reset();
  return true;
}

std::int64_t ChainStream::GetSize() {
  if (!CheckStatus()) return -1;
  // Only the last part is asked, since the earlier joins are fixed: start 100, own size 66 and
  // offset 16 give 150.
  const std::int64_t size = starts_.back() + later_.back()->GetSize() - offsets_.back();
  CheckPart(later_.size());
  return size;
}

template <class Move>
std::size_t ChainStream::MoveByParts(std::size_t count, Move&& move) {
  std::size_t done = 0;
  while (count > 0 && Status() == StreamOk) {
    // PartAt passes over empty parts, so the next start lies beyond pos_ and each round moves at
    // least one byte. With starts 0 and 100, 30 bytes from 90 go as 10 and then 20.
    const std::size_t index = PartAt(pos_);
    std::size_t part = count;
    if (index + 1 < starts_.size())
      part = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), starts_[index + 1] - pos_));
    Enter(index);
    if (Status() != StreamOk) break;
    move(index == 0 ? static_cast<Stream*>(nullptr) : later_[index - 1].get(), done, part);
    if (index != 0) CheckPart(index);
    // The piece counts as moved even if it failed; the loop then ends, and the result covers only
    // the pieces not tried.
    done += part;
    count -= part;
    pos_ += static_cast<std::int64_t>(part);
  }
  return count;
}

Stream* ChainStream::StandingPartFor(std::size_t count) const {
  // A remembered failure needs the reset in CheckStatus, so it rules out the short path.
  if (count == 0 || at_ == kNoPart || failed_ != kNoPart || Status() != StreamOk) return nullptr;
  if (Base() == nullptr || Base()->Status() != StreamOk || later_.empty() || later_.back()->Status() != StreamOk)
    return nullptr;
  const std::int64_t end = pos_ + static_cast<std::int64_t>(count);
  // With the next start at 100 and pos_ at 90, 10 bytes qualify and 11 do not.
  if (pos_ < starts_[at_] || (at_ + 1 < starts_.size() && end > starts_[at_ + 1])) return nullptr;
  return at_ == 0 ? Base() : later_[at_ - 1].get();
}

void ChainStream::Read(void* buffer, std::size_t count) {
  // Most reads of a store lie inside the part that the last seek entered.
  if (Stream* part = StandingPartFor(count)) {
    part->Read(buffer, count);
    if (at_ == 0)
      CheckBase();
    else
      CheckPart(at_);
    pos_ += static_cast<std::int64_t>(count);
    return;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!CheckStatus()) {
    std::memset(out, 0, count);
    return;
  }
  // The first part is the filter's own base, read through the filter.
  const std::size_t left = MoveByParts(count, [&](Stream* later, std::size_t done, std::size_t n) {
    if (later == nullptr)
      StreamFilter::Read(out + done, n);
    else
      later->Read(out + done, n);
  });
  // The bytes of the parts not reached read as 0.
  if (left > 0) std::memset(out + (count - left), 0, left);
}

void ChainStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  if (!CheckStatus()) return;
  MoveByParts(count, [&](Stream* later, std::size_t done, std::size_t n) {
    if (later == nullptr)
      StreamFilter::Write(in + done, n);
    else
      later->Write(in + done, n);
  });
}

void ChainStream::Seek(std::int64_t position) {
  const std::size_t index = PartAt(position);
  if (index == 0) {
    StreamFilter::Seek(position);
  } else if (CheckStatus()) {
    SeekPart(index, position);
  }
  if (Status() == StreamOk) {
    pos_ = position;
    at_ = index;
  } else {
    // pos_ keeps its old value, and the next transfer seeks to it afresh.
    at_ = kNoPart;
  }
}

void ChainStream::Truncate() {
  if (!CheckStatus()) return;
  if (pos_ < starts_.back()) {
    Error(StreamTruncateError, 0);
  } else {
    // The last part may stand elsewhere, and its Truncate cuts at its own position.
    Enter(later_.size());
    if (Status() != StreamOk) return;
    later_.back()->Truncate();
    CheckPart(later_.size());
  }
}

const std::uint8_t* ChainStream::View(std::int64_t position, std::size_t count) {
  if (Status() != StreamOk || position < 0) return nullptr;
  const std::size_t index = PartAt(position);
  if (index + 1 < starts_.size() && position + static_cast<std::int64_t>(count) > starts_[index + 1]) return nullptr;
  if (index == 0) return BaseView(position, count);
  Stream& part = *later_[index - 1];
  if (part.Status() != StreamOk) return nullptr;
  return part.View(position - starts_[index] + offsets_[index - 1], count);
}

void ChainStream::Prefetch(std::int64_t position, std::size_t count) {
  const std::int64_t end = position + static_cast<std::int64_t>(count);
  for (std::size_t index = PartAt(position); index < starts_.size() && starts_[index] < end; ++index) {
    const std::int64_t from = std::max(position, starts_[index]);
    const std::int64_t to = index + 1 < starts_.size() ? std::min(end, starts_[index + 1]) : end;
    // An empty part between two others gives an empty range here.
    if (to <= from) continue;
    if (index == 0)
      StreamFilter::Prefetch(from, static_cast<std::size_t>(to - from));
    else
      later_[index - 1]->Prefetch(from - starts_[index] + offsets_[index - 1], static_cast<std::size_t>(to - from));
  }
}

void ChainStream::Flush() {
  StreamFilter::Flush();
  // Stops at the first failure, leaving the parts after it unflushed.
  for (std::size_t index = 1; index <= later_.size() && Status() == StreamOk; ++index) {
    later_[index - 1]->Flush();
    CheckPart(index);
  }
}

}  // namespace unitdocs
