#pragma once
// Fields of any number of bits read from and written to a stream.

#include <cstdint>
#include <memory>

#include "storage/stream_filter.h"

namespace unitdocs {

/// Bits are taken from and put into each byte from the least significant bit
/// on; a field of several bytes is stored least significant byte first.
/// Reading and writing may alternate without a Seek: the partial byte moves
/// between the two states. A field written over stored data replaces exactly
/// its own bits; the stored bits around it keep their values, and at the end
/// of the stream the bits above a field are 0.
///
/// Written bits reach the base only as whole bytes: FlushBits stores the
/// partial byte, so that reading continues right after the last written bit.
class BitStream : public StreamFilter {
 public:
  explicit BitStream(std::unique_ptr<Stream> base);
  /// REQUIRES: base outlives the stream.
  explicit BitStream(Stream& base);

  /// The next count bits (count ≤ 32) as a number.
  std::uint32_t ReadBits(std::uint8_t count);
  /// The low count bits (count ≤ 32) of value.
  void WriteBits(std::uint32_t value, std::uint8_t count);
  /// The next count bits into buffer, packed from its first byte's least
  /// significant bit on; the unused high bits of the last byte are cleared.
  void ReadBitBlock(void* buffer, std::int64_t count);
  /// count bits from buffer, packed the same way.
  void WriteBitBlock(const void* buffer, std::int64_t count);
  /// Stores the pending written bits (the rest of their byte as it was).
  void FlushBits();

  /// A byte position: Flush (a derived stream ends its coded data there),
  /// then the base seek; the bit state starts afresh at the byte boundary.
  void Seek(std::int64_t position) override;

 protected:
  /// Bit state: -k (1 to 8): a byte was read and k of its bits are unread,
  /// the base stands after it; 0: at a byte boundary; k (1 to 8): k bits of
  /// the current byte are written but not stored, the base stands at it.
  std::int8_t BitPos() const { return bitPos_; }

 private:
  /// Prepares the current byte for reading or writing.
  void SyncBits(bool forRead);
  /// Writes the current byte image to the base (one byte).
  void StoreBuffer();
  /// The stored byte at the base's position, the base left where it was; 0
  /// at or beyond the end (and AtEnd set).
  std::uint8_t LoadStoredByte();

  std::int8_t bitPos_ = 0;
  std::uint8_t bitMask_ = 1;    // value of the next bit position in bitBuffer_
  std::uint8_t bitBuffer_ = 0;  // the current partial byte, stored bits included
  bool atEnd_ = false;          // the current byte lies at or beyond the base's end
};

}  // namespace unitdocs
