#include "writers/base/stand_ins.h"

#include <cstdint>
#include <cstring>

namespace unitdocs {

namespace stand_ins_detail {

namespace {

// The bytes of text from first on, fewer than 8 and at least 1, in one word
// that holds nothing but them and blanks: with 8 bytes before the end to
// read, the last 8; else the first and last 4 of them, or the first, middle
// and last byte.
inline std::uint64_t LastBytes(std::string_view text, std::size_t first) {
  std::uint64_t word;
  if (text.size() >= 8) {
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    return word;
  }
  return ShortTextWord(text.data() + first, text.size() - first, 0x2020202020202020ull);
}

// WithStandIns from first on, the bytes before it being none of replaced.
[[gnu::noinline]] std::string_view StandInsFrom(std::string_view text, std::size_t first, const CharSet& replaced,
                                                std::string& buffer) {
  auto marked = [&replaced](char c) { return replaced.Contains(static_cast<unsigned char>(c)); };
  const std::size_t size = text.size();
  while (first < size && !marked(text[first])) ++first;
  if (first == size) return text;
  buffer.assign(text);
  for (std::size_t i = first; i < buffer.size(); ++i)
    if (marked(buffer[i])) buffer[i] = StandInByte;
  return buffer;
}

}  // namespace

std::string_view StandInsLookedAt(std::string_view text, const CharSet& replaced, std::string& buffer) {
  // A plain byte cannot be in the sets the formats use: eight bytes at a time
  // are passed over while none of them is another, then the last few in one
  // word (read twice where pieces overlap, blanks where there are fewer than
  // 8). Only text with another byte is looked at one byte at a time.
  if (replaced.SharesAny(kPlainBytes)) return StandInsFrom(text, 0, replaced, buffer);
  std::size_t first = 0;
  const std::size_t size = text.size();
  while (size - first >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + first, 8);
    if (HasUnplainByte(word)) return StandInsFrom(text, first, replaced, buffer);
    first += 8;
  }
  if (first == size || !HasUnplainByte(LastBytes(text, first))) return text;
  return StandInsFrom(text, first, replaced, buffer);
}

}  // namespace stand_ins_detail

}  // namespace unitdocs
