#pragma once
// The nibble coding of .TPH text records: a bit stream of 4-bit codes over a
// base stream. Codes 0 to 13 stand for the table's characters, 14 starts a
// run (a 4-bit repeat count, then the character), 15 a byte that has no code
// (its low half, then its high half). A coded text ends with the byte 0x01;
// the zero bits that complete the last byte would read as code 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/bit_stream.h"
#include "writers/tph/run_counter.h"

namespace unitdocs {

/// The byte that ends a coded text.
constexpr std::uint8_t NibbleTextEnd = 0x01;

/// Writing codes each byte and keeps the pending run until a different byte
/// or Flush ends it; reading decodes exactly the bytes asked for, looking one
/// byte ahead. The two may not be mixed without a Seek between them.
/// GetPos and GetSize are those of the coded data; reading takes the coded
/// bytes up to 512 at a time, so its position runs ahead of the decoding.
class NibbleStream : public BitStream {
 public:
  /// A stream coding with table (copied) over base, which it owns.
  NibbleStream(std::unique_ptr<Stream> base, const CompressionTable& table);
  /// The same over a borrowed base. REQUIRES: base outlives the stream.
  NibbleStream(Stream& base, const CompressionTable& table);
  /// Ends coded data that was written and not flushed.
  ~NibbleStream() override;

  /// Codes count bytes.
  void Write(const void* buffer, std::size_t count) override;
  /// Decodes count bytes; beyond the coded data StreamReadError, zeros.
  void Read(void* buffer, std::size_t count) override;
  /// Ends the coded data written so far (the pending run and the last,
  /// zero-padded byte), then flushes the base.
  void Flush() override;
  /// A byte position of the coded data; decoding starts afresh there.
  void Seek(std::int64_t position) override;

  /// Decodes up to and including the next 0x00 into buffer (max bytes and a
  /// terminating zero); returns the count without the 0x00, or max when that
  /// many came without one. The end byte 0x01 also ends the line and is not
  /// delivered.
  std::uint16_t ReadLine(char* buffer, std::uint16_t max);
  /// Appends the decoded bytes up to, not including, the end byte 0x01 (or
  /// to the end of the coded data, or the first error) to text.
  void ReadText(std::vector<std::uint8_t>& text);
  /// True when the next decoded byte would be the end byte, or there is none.
  bool AtTextEnd();

  /// Code of each byte value, 0xFF for none (later table entries win).
  const std::array<std::uint8_t, 256>& CodeOf() const { return codeOf_; }

  std::uint8_t RunByte = 0;    // byte of the pending run (writing)
  std::uint8_t RunLength = 0;  // length of the pending run (writing)

 private:
  void BuildCodes(const CompressionTable& table);
  void CodeByte(std::uint8_t c);
  void EmitRun();
  void PutNibble(std::uint8_t v) {
    if (outNibbles_ == 2 * sizeof out_) WriteNibbles();
    std::uint8_t& byte = out_[outNibbles_ >> 1];
    byte = (outNibbles_ & 1) ? static_cast<std::uint8_t>(byte | (v << 4)) : v;
    ++outNibbles_;
  }
  void WriteNibbles();
  bool GetNibble(std::uint8_t& v);
  bool RawByte(std::uint8_t& c);
  bool DecodeByte(std::uint8_t& c);
  bool PeekByte(std::uint8_t& c);
  bool TakeByte(std::uint8_t& c);
  void ResetDecoder();

  std::array<std::uint8_t, 14> chars_{};  // the characters of codes 0 to 13
  std::array<std::uint8_t, 256> codeOf_{};
  // Writing: packed codes not yet handed to the bit stream.
  std::uint8_t out_[512] = {};
  std::size_t outNibbles_ = 0;
  // Reading: coded bytes read ahead, and the one decoded byte looked ahead.
  std::uint8_t in_[512] = {};
  std::size_t inLength_ = 0;
  std::size_t inNibble_ = 0;  // next nibble in in_ (2 per byte)
  std::uint8_t repeatByte_ = 0;
  std::uint8_t repeats_ = 0;  // repeats of repeatByte_ still to deliver
  bool hasPeek_ = false;
  std::uint8_t peek_ = 0;
};

}  // namespace unitdocs
