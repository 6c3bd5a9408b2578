#pragma once
// The compression table of a .TPH file and the counts it is chosen from.
//
// A table is 15 bytes: the compression type, then the characters that the
// nibble codes 0 to 13 stand for. The run counter sees every closed topic and
// counts runs rather than bytes, because the nibble coder codes a run of equal
// bytes once: the characters that start the most runs earn the short codes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace unitdocs {

using CompressionTable = std::array<std::uint8_t, 15>;

// Compression types (byte 0 of a table).
constexpr std::uint8_t CompressionNone = 0;
constexpr std::uint8_t CompressionNibbles = 2;

class RunCounter {
 public:
  /// Counts the runs of count bytes: each byte that differs from the byte
  /// before it (the last byte of the previous call included) counts once.
  void CountRuns(const std::uint8_t* bytes, std::size_t count);

  /// A nibble table: code 0 is the line end 0x00, codes 1 to 13 the thirteen
  /// byte values from 1 to 255 that started the most runs (lower values first
  /// among equal counts).
  CompressionTable BuildTable() const;

  std::uint64_t Count(std::uint8_t byte) const { return counts_[byte]; }
  std::uint8_t LastByte = 0;

 private:
  std::array<std::uint64_t, 256> counts_{};
};

}  // namespace unitdocs
