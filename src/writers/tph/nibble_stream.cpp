/*
 * Packs bytes into 4-bit codes and unpacks them again. When writing, CodeByte holds back the
 * current run, EmitRun turns it into codes, and WriteNibbles passes the packed codes to the bit
 * stream. When reading, GetNibble refills in_ from the base, DecodeByte expands codes and runs,
 * and PeekByte holds one decoded byte so that the text readers can stop in front of the end byte.
 * Pending output is complete only after Flush, which Seek and the destructor call when something
 * is left.
 */
#include "writers/tph/nibble_stream.h"

#include <algorithm>
#include <cstring>

namespace unitdocs {

namespace {
constexpr std::uint8_t kNoCode = 0xFF;
constexpr std::uint8_t kRunCode = 14;
constexpr std::uint8_t kRawCode = 15;
constexpr std::uint8_t kLongestRun = 17;  // a repeat count of 15 in 4 bits, plus 2
}  // namespace

NibbleStream::NibbleStream(std::unique_ptr<Stream> base, const CompressionTable& table)
    : BitStream(std::move(base)) {
  BuildCodes(table);
}

NibbleStream::NibbleStream(Stream& base, const CompressionTable& table) : BitStream(base) { BuildCodes(table); }

NibbleStream::~NibbleStream() {
  if (RunLength > 0 || outNibbles_ > 0) Flush();
}

void NibbleStream::BuildCodes(const CompressionTable& table) {
  codeOf_.fill(kNoCode);
  // Entry 0 of the table is the compression type, so code i comes from entry i + 1.
  for (std::uint8_t i = 0; i < 14; ++i) {
    chars_[i] = table[1 + i];
    codeOf_[table[1 + i]] = i;
  }
}

void NibbleStream::WriteNibbles() {
  if (outNibbles_ == 0) return;
  // An odd number of codes ends in half a byte, which stays in the bit stream until FlushBits
  // completes it.
  WriteBitBlock(out_, static_cast<std::int64_t>(outNibbles_) * 4);
  outNibbles_ = 0;
}

void NibbleStream::EmitRun() {
  if (RunLength > 1) {
    PutNibble(kRunCode);
    // Lengths 2 to 17 are stored as 0 to 15. Without a code for 'A', "AAA" becomes 14, 1, 15, 1,
    // 4.
    PutNibble(static_cast<std::uint8_t>(RunLength - 2));
  }
  if (RunLength > 0) {
    std::uint8_t code = codeOf_[RunByte];
    if (code != kNoCode) {
      PutNibble(code);
    } else {
      PutNibble(kRawCode);
      PutNibble(RunByte & 0x0F);
      PutNibble(RunByte >> 4);
    }
  }
}

void NibbleStream::CodeByte(std::uint8_t c) {
  // A full run falls through, so the 18th equal byte starts a new run of 1. At the start and after
  // Flush RunLength is 0, and EmitRun then writes nothing.
  if (c == RunByte && RunLength < kLongestRun) {
    ++RunLength;
    return;
  }
  EmitRun();
  RunByte = c;
  RunLength = 1;
}

void NibbleStream::Write(const void* buffer, std::size_t count) {
  if (!CheckStatus()) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < count; ++i) CodeByte(bytes[i]);
}

void NibbleStream::Flush() {
  if (RunLength > 0) {
    // A different byte ends the pending run; the run it starts is dropped.
    CodeByte(static_cast<std::uint8_t>(RunByte + 1));
    RunLength = 0;
  }
  WriteNibbles();
  FlushBits();
  BitStream::Flush();
}

void NibbleStream::ResetDecoder() {
  inLength_ = 0;
  inNibble_ = 0;
  repeats_ = 0;
  hasPeek_ = false;
}

void NibbleStream::Seek(std::int64_t position) {
  if (RunLength > 0 || outNibbles_ > 0) Flush();
  ResetDecoder();
  BitStream::Seek(position);
}

bool NibbleStream::GetNibble(std::uint8_t& v) {
  if (inNibble_ >= 2 * inLength_) {
    if (!CheckStatus()) return false;
    Stream* base = Base();
    std::int64_t left = base->GetSize() - base->GetPos();
    if (left <= 0) return false;
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof in_));
    ReadBitBlock(in_, static_cast<std::int64_t>(n) * 8);
    if (Status() != StreamOk) return false;
    inLength_ = n;
    inNibble_ = 0;
  }
  std::uint8_t byte = in_[inNibble_ >> 1];
  // The low half comes first, matching the order in which PutNibble fills a byte.
  v = (inNibble_ & 1) ? static_cast<std::uint8_t>(byte >> 4) : static_cast<std::uint8_t>(byte & 0x0F);
  ++inNibble_;
  return true;
}

bool NibbleStream::RawByte(std::uint8_t& c) {
  std::uint8_t low;
  std::uint8_t high;
  if (!GetNibble(low) || !GetNibble(high)) return false;
  c = static_cast<std::uint8_t>(low | (high << 4));
  return true;
}

bool NibbleStream::DecodeByte(std::uint8_t& c) {
  if (repeats_ > 0) {
    --repeats_;
    c = repeatByte_;
    return true;
  }
  std::uint8_t a;
  if (!GetNibble(a)) return false;
  if (a < kRunCode) {
    c = chars_[a];
    return true;
  }
  if (a == kRawCode) return RawByte(c);
  std::uint8_t n;
  std::uint8_t k;
  if (!GetNibble(n) || !GetNibble(k)) return false;
  // After a run code, 14 introduces a raw byte just as 15 does, although EmitRun writes only 15
  // there.
  if (k < kRunCode) {
    c = chars_[k];
  } else if (!RawByte(c)) {
    return false;
  }
  repeatByte_ = c;
  repeats_ = static_cast<std::uint8_t>(n + 1);  // n + 2 in all, this one delivered now
  return true;
}

bool NibbleStream::PeekByte(std::uint8_t& c) {
  if (!hasPeek_) {
    if (!DecodeByte(peek_)) return false;
    hasPeek_ = true;
  }
  c = peek_;
  return true;
}

bool NibbleStream::TakeByte(std::uint8_t& c) {
  if (hasPeek_) {
    hasPeek_ = false;
    c = peek_;
    return true;
  }
  return DecodeByte(c);
}

void NibbleStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!CheckStatus()) {
    std::memset(out, 0, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!TakeByte(out[i])) {
      std::memset(out + i, 0, count - i);
      // An error already set while refilling is kept; only a plain end of data becomes
      // StreamReadError.
      if (Status() == StreamOk) Error(StreamReadError, 0);
      return;
    }
  }
}

std::uint16_t NibbleStream::ReadLine(char* buffer, std::uint16_t max) {
  std::uint16_t n = 0;
  std::uint8_t c;
  // Testing n first leaves the next byte unread when the buffer is full: with max 3, "abc" and its
  // 0x00 arrive as "abc" and then an empty line. The buffer needs max + 1 bytes for the final
  // zero.
  while (n < max && PeekByte(c) && c != NibbleTextEnd) {
    hasPeek_ = false;
    if (c == 0) break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  return n;
}

void NibbleStream::ReadText(std::vector<std::uint8_t>& text) {
  std::uint8_t c;
  while (PeekByte(c) && c != NibbleTextEnd) {
    hasPeek_ = false;
    text.push_back(c);
  }
}

bool NibbleStream::AtTextEnd() {
  std::uint8_t c;
  return !PeekByte(c) || c == NibbleTextEnd;
}

}  // namespace unitdocs
