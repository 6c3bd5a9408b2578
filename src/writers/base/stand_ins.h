#pragma once
// Source text in a help file. Bytes that a format would read as its own
// markup, and control bytes, never reach the file as they are: each is
// written as a visible stand-in, so that a comment or a string can neither
// open a link nor end a record, and the reader still sees that a byte stood
// there.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "util/strings.h"

namespace unitdocs {

/// The byte written in place of a source byte that a format cannot hold as text.
inline constexpr char StandInByte = '?';

/// The control bytes 0 to 31 except the tab (a blank to every reader), and 127.
constexpr CharSet ControlBytes() {
  CharSet set;
  for (unsigned c = 0; c < 32; ++c)
    if (c != '\t') set.Add(static_cast<unsigned char>(c));
  set.Add(127);
  return set;
}

namespace stand_ins_detail {

// The printable ASCII bytes but "~": most text is made of nothing else, and
// no format's set holds one of them.
inline constexpr CharSet kPlainBytes = [] {
  CharSet set;
  for (unsigned c = 0x20; c < 0x7E; ++c) set.Add(static_cast<unsigned char>(c));
  return set;
}();

// The bytes of word that are below 0x20 or above 0x7D, as their high bits.
// (A carry out of a byte from 0xFE up can only add a false alarm: that byte
// is reported by its own high bit already.)
constexpr std::uint64_t UnplainBits(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t below = (word - kOnes * 0x20) & ~word;
  const std::uint64_t above = (word + kOnes * 0x02) | word;
  return (below | above) & kHighs;
}

// True when one of the 8 bytes of word is below 0x20 or above 0x7D.
inline bool HasUnplainByte(std::uint64_t word) { return UnplainBits(word) != 0; }

// Fewer than 8 bytes of text, at least 1, in one word for a test of the
// bytes one by one: the first and last 4 of them, which overlap, or the
// first, middle and last byte in the three low bytes of filler.
inline std::uint64_t ShortTextWord(const char* at, std::size_t count, std::uint64_t filler) {
  if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + count - 4, 4);
    return low | static_cast<std::uint64_t>(high) << 32;
  }
  return (filler & ~0xFFFFFFull) | static_cast<unsigned char>(at[0]) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(at[count / 2])) << 8 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(at[count - 1])) << 16;
}

// True when unplain(word) is 0 for every word of text, read eight at a
// time: the last 8 overlap the words before them, and fewer than 8 go in
// one word as the first and last 4, or the first, middle and last byte in
// the three low bytes of filler, whose other bytes must pass. unplain tells
// apart the bytes of a set by their high bits (UnplainBits, or a format's
// own set).
template <class Unplain>
inline bool EveryWordPasses(std::string_view text, std::uint64_t filler, Unplain unplain) {
  const char* at = text.data();
  std::size_t count = text.size();
  std::uint64_t word;
  if (count >= 8) {
    for (; count > 8; at += 8, count -= 8) {
      std::memcpy(&word, at, 8);
      if (unplain(word) != 0) return false;
    }
    std::memcpy(&word, at + count - 8, 8);
  } else if (count != 0) {
    word = ShortTextWord(at, count, filler);
  } else {
    return true;
  }
  return unplain(word) == 0;
}

// True when text is made of plain bytes alone.
inline bool OnlyPlainBytes(std::string_view text) {
  return EveryWordPasses(text, 0x2020202020202020ull, UnplainBits);
}

/// The most bytes CopyShortPlain takes.
inline constexpr std::size_t kShortText = 16;

// Copies the count bytes at `at` (at most kShortText) to `to` when
// unplain(word) is 0 for the words that hold them: the first and last 8, or
// the first and last 4, which overlap, or the first, middle and last byte in
// the three low bytes of filler, whose other bytes must pass. True then;
// else false, and nothing is written.
template <class Unplain>
[[gnu::always_inline]] inline bool CopyShortIfPasses(const char* at, std::size_t count, void* to, std::uint64_t filler, Unplain unplain) {
  auto* const out = static_cast<unsigned char*>(to);
  if (count >= 8) {
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, at, 8);
    std::memcpy(&last, at + count - 8, 8);
    if ((unplain(first) | unplain(last)) != 0) return false;
    std::memcpy(out, &first, 8);
    std::memcpy(out + count - 8, &last, 8);
  } else if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + count - 4, 4);
    if (unplain(low | static_cast<std::uint64_t>(high) << 32) != 0) return false;
    std::memcpy(out, &low, 4);
    std::memcpy(out + count - 4, &high, 4);
  } else if (count != 0) {
    const unsigned char first = static_cast<unsigned char>(at[0]);
    const unsigned char middle = static_cast<unsigned char>(at[count / 2]);
    const unsigned char last = static_cast<unsigned char>(at[count - 1]);
    const std::uint64_t word = (filler & ~0xFFFFFFull) | first | std::uint64_t{middle} << 8 | std::uint64_t{last} << 16;
    if (unplain(word) != 0) return false;
    out[0] = first;
    out[count / 2] = middle;
    out[count - 1] = last;
  }
  return true;
}

// Copies text (at most kShortText bytes) to `to` when it is made of plain
// bytes alone, with the words that were tested: true then; else false, and
// nothing is written.
inline bool CopyShortPlain(std::string_view text, std::uint8_t* to) {
  return CopyShortIfPasses(text.data(), text.size(), to, 0x2020202020202020ull, UnplainBits);
}

// WithStandIns for text that holds a byte that is not plain, or a set that
// holds a plain byte.
std::string_view StandInsLookedAt(std::string_view text, const CharSet& replaced, std::string& buffer);

}  // namespace stand_ins_detail

/// text with every byte of replaced written as StandInByte. The result is
/// text itself when nothing is replaced, otherwise buffer, which holds it.
/// Text of plain bytes meets a format's set here, without a call: the
/// writers pass every token through.
inline std::string_view WithStandIns(std::string_view text, const CharSet& replaced, std::string& buffer) {
  if (stand_ins_detail::OnlyPlainBytes(text) && !replaced.SharesAny(stand_ins_detail::kPlainBytes)) return text;
  return stand_ins_detail::StandInsLookedAt(text, replaced, buffer);
}

}  // namespace unitdocs
