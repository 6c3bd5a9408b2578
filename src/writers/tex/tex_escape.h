#pragma once
// Text for LaTeX: the characters that TeX treats specially are written as
// commands or in math mode, and long texts are cut into pieces of about 80
// characters that end in "%", so that TeX joins the lines without a space.
// The input is UTF-8 (the writer converts source text first); a piece never
// ends inside a character.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unitdocs {

/// The length a piece reaches before it is cut (the last character may take
/// it further, since an escape or a character is never split).
constexpr std::size_t TexPieceLength = 80;

/// Where escaped text goes.
enum class TexText {
  Wrapped,    // running text: blanks stay blanks
  Unwrapped,  // an unwrapped block: blanks are "{\fs}", one column each
  Name,       // a name that also reaches the index: running text, and
              // makeindex's own characters ! @ | as commands
};

/// Appends the next piece of input, escaped, to out and removes what it used
/// from input; when input remains the piece ends in "%". Control bytes (0 to
/// 31 but the tab, and 127) become "\ctlsymb{N}" with N in decimal, so that
/// no byte of the source acts as TeX input of its own; a tab is a blank. In
/// running text a blank that would open the next piece ends this one, since
/// TeX drops blanks at the start of a line.
void EscapeTexPiece(std::string_view& input, TexText where, std::string& out);

/// True when text is ASCII, at most TexPieceLength bytes and escaped as
/// itself in one piece: such text needs neither conversion nor escaping.
bool IsPlainTexPiece(std::string_view text, TexText where);

/// What text needs before it is written.
enum class TexTextNeeds {
  Nothing,     // IsPlainTexPiece
  Escaping,    // ASCII: EscapeAsciiTexPiece takes it as it is
  Conversion,  // bytes from 0x80 up: converted to UTF-8 first
};
TexTextNeeds TexTextNeedsOf(std::string_view text, TexText where);

/// The most bytes EscapeAsciiTexPiece writes.
constexpr std::size_t TexAsciiPieceRoom = TexPieceLength + 16;

/// EscapeTexPiece for ASCII input, into out (TexAsciiPieceRoom bytes);
/// returns the piece's length.
std::size_t EscapeAsciiTexPiece(std::string_view& input, TexText where, char* out);

/// The most bytes EscapeAsciiTexText writes for text of size bytes (an
/// escape is at most 13 bytes, a piece's end 4 more and a piece at least 7
/// bytes of text; blocks of 16 bytes are copied whole).
constexpr std::size_t TexAsciiTextRoom(std::size_t size) { return 16 * size + 16; }

/// What EscapeAsciiTexText returns for text that must be converted first.
constexpr std::size_t TexNeedsConversion = static_cast<std::size_t>(-1);

namespace tex_escape_detail {

// The bits of the first count bytes (1 to 16).
constexpr unsigned FirstBits(std::size_t count) { return count >= 16 ? 0xFFFFu : (1u << count) - 1; }

#if defined(__SSE2__)

// count bytes of at (1 to 16) in the low lanes, zeros after them; fewer
// than 16 are read as two words (or halves, or three bytes) that overlap,
// never past the end.
inline __m128i LoadUpTo16(const char* at, std::size_t count) {
  if (count >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if (count >= 8) {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, at, 8);
    std::memcpy(&high, at + count - 8, 8);
    // Bytes 8 to count - 1 go to the high word's first lanes; two shifts,
    // since for count 8 it moves all 64 bits out.
    high = high >> (8 * (15 - count)) >> 8;
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  }
  std::uint64_t word;
  if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + count - 4, 4);
    word = low | static_cast<std::uint64_t>(high) << (8 * (count - 4));
  } else {
    word = static_cast<unsigned char>(at[0]) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(at[count / 2])) << (8 * (count / 2)) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(at[count - 1])) << (8 * (count - 1));
  }
  return _mm_set_epi64x(0, static_cast<long long>(word));
}

// The bytes written as themselves are told apart, and the others are those
// left. Most text is made of the common ones: the letters, the digits and
// "(" to ";", "=", and the blank where it is plain. The rest are "?", "["
// and "]" in every kind of text, and "!" and "@" but in a name.
struct alignas(16) KindBytes {
  std::uint8_t Blank[16];        // the blank, or "a" where it is escaped
  std::uint8_t Exclamation[16];  // "!", or "?" again where it is escaped
  std::uint8_t At[16];           // "@", or "?" again where it is escaped
};

constexpr KindBytes MakeKindBytes(bool blank, bool names) {
  KindBytes bytes{};
  for (int i = 0; i < 16; ++i) {
    bytes.Blank[i] = blank ? ' ' : 'a';
    bytes.Exclamation[i] = names ? '?' : '!';
    bytes.At[i] = names ? '?' : '@';
  }
  return bytes;
}

inline constexpr KindBytes kKindBytes[] = {
    MakeKindBytes(true, false),   // running text
    MakeKindBytes(false, false),  // unwrapped: the blank is escaped
    MakeKindBytes(true, true),    // name: "!" and "@" are escaped
};

inline __m128i KindLanes(const std::uint8_t* bytes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The common plain bytes of bytes, as the high bits of their lanes. The
// ranges are compared signed after a shift that moves their first byte to
// -128, so that no other byte falls in them.
inline __m128i CommonPlainLanes(__m128i bytes, const KindBytes& kind) {
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letters =
      _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))), _mm_set1_epi8(-128 + 26));
  const __m128i digits =
      _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '('))), _mm_set1_epi8(-128 + 20));
  const __m128i singles =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), _mm_cmpeq_epi8(bytes, KindLanes(kind.Blank)));
  return _mm_or_si128(_mm_or_si128(letters, digits), singles);
}

// EscapeAsciiTexText for ASCII text of 1 to 16 bytes, given as a block
// (zeros after its end), whose bytes but one, the one bit of other, are
// common plain bytes.
std::size_t EscapeOneAsciiTexByte(const char* data, std::size_t size, __m128i block, unsigned other, TexText where,
                                  char* out);

// EscapeAsciiTexText for text of 1 to 32 bytes, given the block of its first
// 16 (zeros after its end) and that block's common plain lanes.
std::size_t EscapeShortAsciiTexText(const char* data, std::size_t size, __m128i first, __m128i firstCommon,
                                    TexText where, char* out);

#endif

// EscapeAsciiTexText for text of at least one byte.
std::size_t EscapeAsciiTexPieces(std::string_view text, TexText where, char* out);

}  // namespace tex_escape_detail

/// Every piece of text, escaped, into out (TexAsciiTextRoom(text.size())
/// bytes), each piece after the first on a line of its own (after CR LF);
/// returns their length. The bytes of text are classified and copied in one
/// pass, so for text that needs no escape this is a copy. When text holds a
/// byte from 0x80 up (TexTextNeeds::Conversion), out holds nothing of use
/// and the result is TexNeedsConversion.
inline std::size_t EscapeAsciiTexText(std::string_view text, TexText where, char* out) {
  using namespace tex_escape_detail;
  const std::size_t size = text.size();
#if defined(__SSE2__)
  if (size - 1 < 32) {
    const char* data = text.data();
    const KindBytes& kind = kKindBytes[static_cast<int>(where)];
    const __m128i first = LoadUpTo16(data, size < 16 ? size : 16);
    const __m128i common = CommonPlainLanes(first, kind);
    // Most texts are a few common bytes written as themselves: one short
    // test, one copy, here where the writers call it.
    const unsigned firstBits = FirstBits(size);
    if (size <= 16) {
      const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(common)) & firstBits;
      if (plain == firstBits) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        return size;
      }
      // Many of the others have one byte that is not common, and no byte
      // from 0x80 up.
      const unsigned others = ~plain & firstBits;
      if ((others & (others - 1)) == 0 && (static_cast<unsigned>(_mm_movemask_epi8(first)) & firstBits) == 0)
        return EscapeOneAsciiTexByte(data, size, first, others, where, out);
    }
    return EscapeShortAsciiTexText(data, size, first, common, where, out);
  }
#endif
  if (size == 0) return 0;
  return EscapeAsciiTexPieces(text, where, out);
}

}  // namespace unitdocs
