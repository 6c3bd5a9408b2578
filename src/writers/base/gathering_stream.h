#pragma once
// A topic's buffer as the parser fills it, a token or two at a time: small
// writes are gathered here and handed to the stream below a buffer at a
// time, one pass down its layers per buffer instead of one per token. Every
// other operation but the questions for position and size hands the
// gathered bytes on first, so the stream below meets the same bytes at the
// same positions, and takes over its status afterwards, so that a storage
// failure shows here once the bytes have reached it. The help file of the
// text formats is gathered the same way.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "storage/stream.h"
#include "writers/base/small_copy.h"

namespace unitdocs {

class GatheringStream final : public Stream {
 public:
  /// Gathers in buffer (capacity bytes), or in a new one when it is null.
  GatheringStream(std::unique_ptr<Stream> base, std::unique_ptr<std::uint8_t[]> buffer, std::size_t capacity);
  ~GatheringStream() override;

  /// Write without the call through the stream's table: the topic writers
  /// put every token here.
  void Put(const void* buffer, std::size_t count) {
    if (count <= capacity_ - length_) {
      std::uint8_t* to = gathered_.get() + length_;
      length_ += count;
      CopySmall(to, buffer, count);
    } else {
      WriteOn(buffer, count);
    }
  }

  /// Where count more bytes go in the buffer, or null when they do not fit
  /// (or no buffer could be had); Took(count) then counts them as written.
  std::uint8_t* RoomFor(std::size_t count) {
    return count <= capacity_ - length_ && gathered_ ? gathered_.get() + length_ : nullptr;
  }
  void Took(std::size_t count) { length_ += count; }

  /// Hands the gathered bytes on and gives up the buffer; later writes go
  /// straight to the base.
  std::unique_ptr<std::uint8_t[]> ReleaseBuffer();
  /// Writes the gathered bytes to to instead of the base, when they are all
  /// the stream was given and nothing failed; false otherwise. After true the
  /// stream is as new: empty, at position 0, its base untouched.
  bool MoveWholeTo(Stream& to);
  /// The gathered bytes (count of them at bytes, which may be null for none)
  /// when they are all the stream was given and nothing failed, as
  /// MoveWholeTo would move them; false otherwise. ForgetWhole then makes
  /// the stream as new.
  bool WholeBytes(const std::uint8_t*& bytes, std::size_t& count) const {
    if (delivered_ || Status() != StreamOk || base_->Status() != StreamOk) return false;
    bytes = gathered_.get();
    count = length_;
    return true;
  }
  void ForgetWhole() { length_ = 0; }
  /// Reads count bytes of source straight into the buffer, handing it on
  /// whenever it is full.
  void GatherFrom(Stream& source, std::size_t count);
  /// Write of count bytes that hands the buffer on whenever it is full, as
  /// GatherFrom does, so that the base is given the same pieces.
  void GatherBytes(const std::uint8_t* bytes, std::size_t count);

  void Flush() override;
  // The position and size are told without handing the bytes on: the echo
  // asks for them at every word, and a topic whose bytes were never handed
  // on moves to the store in one piece. The gathered bytes go to the base's
  // position when they are handed on.
  std::int64_t GetPos() override;
  std::int64_t GetSize() override;
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override {
    // Nothing to gather for count 0, and no buffer to gather in when none
    // could be had.
    if (count != 0 && count <= capacity_ - length_) {
      std::uint8_t* to = gathered_.get() + length_;
      length_ += count;
      std::memcpy(to, buffer, count);
    } else if (count != 0) {
      WriteOn(buffer, count);
    }
  }

 private:
  /// Write of count bytes (at least 1) that do not fit in the buffer's room.
  void WriteOn(const void* buffer, std::size_t count);
  /// Hands the gathered bytes to the base.
  void Deliver();
  /// Takes the base's position and size, which stay as they are until it is
  /// given bytes or asked to move.
  void AskBase();
  // Reset on this stream stands for Reset on the base it gathers for.
  void ResetBaseWithThis() {
    if (Status() == StreamOk && base_->Status() != StreamOk) base_->Reset();
  }
  void TakeStatus() {
    if (Status() == StreamOk && base_->Status() != StreamOk) Error(base_->Status(), base_->ErrorInfo());
  }

  std::unique_ptr<Stream> base_;
  std::unique_ptr<std::uint8_t[]> gathered_;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  // Until the base is given bytes or asked to move, its position and size
  // stay what they were at the start, and are answered from here.
  bool delivered_ = false;
  bool baseKnown_ = false;
  std::int64_t basePos_ = 0;
  std::int64_t baseSize_ = 0;
};

}  // namespace unitdocs
