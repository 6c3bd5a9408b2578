#include "writers/tex/tex_escape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unitdocs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What a byte is written as in each kind of text: the byte itself or its
// escape. An entry is copied whole, Length counting.
struct Escape {
  char Text[15];
  std::uint8_t Length;
};
static_assert(sizeof(Escape) == 16);
using EscapeTable = std::array<Escape, 256>;

constexpr void SetEscape(EscapeTable& table, unsigned char c, std::string_view text) {
  Escape& escape = table[c];
  for (std::size_t i = 0; i < text.size(); ++i) escape.Text[i] = text[i];
  escape.Length = static_cast<std::uint8_t>(text.size());
}

constexpr EscapeTable MakeEscapeTable(TexText where) {
  EscapeTable table{};
  for (int c = 0; c < 0x100; ++c) {
    table[c].Text[0] = static_cast<char>(c);
    table[c].Length = 1;
  }
  // Control bytes (but the tab) as "\ctlsymb{N}", N in decimal.
  for (int c = 0; c < 0x20; ++c) {
    char text[14] = {'\\', 'c', 't', 'l', 's', 'y', 'm', 'b', '{'};
    std::size_t length = 9;
    if (c >= 10) text[length++] = static_cast<char>('0' + c / 10);
    text[length++] = static_cast<char>('0' + c % 10);
    text[length++] = '}';
    SetEscape(table, static_cast<unsigned char>(c), std::string_view(text, length));
  }
  SetEscape(table, 0x7F, "\\ctlsymb{127}");
  SetEscape(table, '\t', where == TexText::Unwrapped ? "{\\fs}" : " ");
  if (where == TexText::Unwrapped) SetEscape(table, ' ', "{\\fs}");
  SetEscape(table, '"', "$''$");
  for (char c : std::string_view("#$%&_{}")) {
    char text[10] = {'\\', 'p', 'r', 'o', 't', 'e', 'c', 't', '\\', c};
    SetEscape(table, static_cast<unsigned char>(c), std::string_view(text, 10));
  }
  SetEscape(table, '\'', "$'$");
  SetEscape(table, '<', "$<$");
  SetEscape(table, '>', "$>$");
  SetEscape(table, '|', where == TexText::Name ? "{\\barsymb}" : "$|$");
  if (where == TexText::Name) {
    SetEscape(table, '!', "{\\exclsymb}");
    SetEscape(table, '@', "{\\atsymb}");
  }
  SetEscape(table, '\\', "$\\setminus$");
  SetEscape(table, '^', "{\\hatsymb}");
  SetEscape(table, '`', "{\\gravesymb}");  // a curly quote in the text fonts
  SetEscape(table, '~', "$\\sim$");
  return table;
}

constexpr EscapeTable kEscapeTables[] = {
    MakeEscapeTable(TexText::Wrapped),
    MakeEscapeTable(TexText::Unwrapped),
    MakeEscapeTable(TexText::Name),
};

static_assert(static_cast<int>(TexText::Wrapped) == 0 && static_cast<int>(TexText::Unwrapped) == 1 &&
              static_cast<int>(TexText::Name) == 2);

// Up to 16 bytes of text as the escaping sees them: which are escaped and
// which are from 0x80 up, a bit for each in the order of the bytes.
struct BlockBits {
  unsigned Escaped;
  unsigned High;
};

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

// What sets the kinds of text apart: the last control byte (the blank too in
// an unwrapped block), the first of the run of escaped bytes that ends at
// "'" ("!" in a name) and one more byte ("@" in a name, else "\" again).
struct alignas(16) KindBytes {
  std::uint8_t LastControl[16];
  std::uint8_t QuotesBias[16];   // 0x80 - the first of the run
  std::uint8_t QuotesLimit[16];  // -128 + the run's length, signed
  std::uint8_t Single[16];
  std::uint8_t Blank[16];  // the blank where it is written as itself, else "a"
};

constexpr KindBytes MakeKindBytes(std::uint8_t lastControl, std::uint8_t firstQuote, std::uint8_t single) {
  KindBytes bytes{};
  for (int i = 0; i < 16; ++i) {
    bytes.LastControl[i] = lastControl;
    bytes.QuotesBias[i] = static_cast<std::uint8_t>(0x80 - firstQuote);
    bytes.QuotesLimit[i] = static_cast<std::uint8_t>(0x80 + (0x28 - firstQuote));
    bytes.Single[i] = single;
    bytes.Blank[i] = lastControl < ' ' ? ' ' : 'a';
  }
  return bytes;
}

constexpr KindBytes kKindBytes[] = {
    MakeKindBytes(0x1F, 0x22, '\\'),  // running text
    MakeKindBytes(0x20, 0x22, '\\'),  // unwrapped: the blank as well
    MakeKindBytes(0x1F, 0x21, '@'),   // name: "!" and "@" as well
};

// The escaped bytes of bytes, as the high bits of their lanes: the controls
// (and the tab), the delete and "{" "|" "}" "~", the run from '"' to "'",
// "^" "_" "`", "<" ">", "\" and the kind's own. The bytes from 0x80 up are
// not among them.
inline __m128i EscapedLanes(__m128i bytes, const KindBytes& kind) {
  auto load = [](const std::uint8_t* at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, load(kind.LastControl)), bytes);
  // Signed, so that the bytes from 0x80 up stay below.
  const __m128i braces = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7A));
  const __m128i quotes = _mm_cmplt_epi8(_mm_add_epi8(bytes, load(kind.QuotesBias)), load(kind.QuotesLimit));
  const __m128i accents =
      _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 0x5E))), _mm_set1_epi8(-128 + 3));
  const __m128i angles = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8('>'));
  const __m128i singles =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(bytes, load(kind.Single)));
  return _mm_or_si128(_mm_or_si128(_mm_or_si128(controls, braces), _mm_or_si128(quotes, accents)),
                      _mm_or_si128(angles, singles));
}

// Some of the bytes that every kind of text writes as themselves, those
// that most text is made of, as the high bits of their lanes: the letters,
// the digits and "(" to ";", "=" and the blank where it is plain.
inline unsigned CommonPlainBits(__m128i bytes, const KindBytes& kind) {
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letters =
      _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))), _mm_set1_epi8(-128 + 26));
  const __m128i digits =
      _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '('))), _mm_set1_epi8(-128 + 20));
  const __m128i blank = _mm_load_si128(reinterpret_cast<const __m128i*>(kind.Blank));
  const __m128i singles = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), _mm_cmpeq_epi8(bytes, blank));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), singles)));
}

inline BlockBits BitsOf(__m128i bytes, std::size_t count, TexText where) {
  const unsigned first = FirstBits(count);
  const __m128i escaped = EscapedLanes(bytes, kKindBytes[static_cast<int>(where)]);
  return {static_cast<unsigned>(_mm_movemask_epi8(escaped)) & first,
          static_cast<unsigned>(_mm_movemask_epi8(bytes)) & first};
}

// The bits of text, every byte of it (all but the last few bits of a long
// text are ORed together, so only their being 0 tells anything); the test
// stops at a byte from 0x80 up.
BlockBits BitsOfText(std::string_view text, TexText where) {
  const char* at = text.data();
  const std::size_t size = text.size();
  if (size <= 16) return size == 0 ? BlockBits{0, 0} : BitsOf(LoadUpTo16(at, size), size, where);
  BlockBits bits{0, 0};
  // The last 16 bytes overlap the blocks before them.
  for (std::size_t done = 0;; done += 16) {
    const std::size_t next = std::min(done, size - 16);
    const BlockBits block = BitsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + next)), 16, where);
    bits.Escaped |= block.Escaped;
    bits.High |= block.High;
    if (next == size - 16 || bits.High != 0) return bits;
  }
}

// A text (of at least one byte) for loads of 16 bytes from any place in it:
// where fewer remain, they come from a copy of its last 16 bytes (or all of
// a shorter text) that zeros follow.
class BlockSource {
 public:
  BlockSource(const char* data, std::size_t size)
      : data_(data), size_(size), tailStart_(size >= 16 ? size - 16 : 0) {
    _mm_store_si128(reinterpret_cast<__m128i*>(tail_), LoadUpTo16(data + tailStart_, size - tailStart_));
    _mm_store_si128(reinterpret_cast<__m128i*>(tail_ + 16), _mm_setzero_si128());
  }
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  /// The bytes from at (below Size()) on, zeros past the end.
  __m128i At(std::size_t at) const {
    const char* from = at + 16 <= size_ ? data_ + at : tail_ + (at - tailStart_);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t tailStart_;
  alignas(16) char tail_[32];
};

// Escapes the source from used into piece until the piece reaches its length
// or the source ends; held counts the bytes in piece. With ascii, it stops
// at a block that holds a byte from 0x80 up and returns false; otherwise
// such bytes are written as themselves. piece must hold TexPieceLength + 16
// bytes.
template <bool ascii>
bool EscapeUpToLength(const BlockSource& source, TexText where, std::size_t& used, char* piece, std::size_t& held) {
  const Escape* escapes = kEscapeTables[static_cast<int>(where)].data();
  const KindBytes& kind = kKindBytes[static_cast<int>(where)];
  const char* data = source.Data();
  const std::size_t size = source.Size();
  // Sixteen bytes at a time go to the piece whole; then those that are
  // written as themselves count, up to the first escaped byte or the length.
  // The escapes follow, entries copied whole from the table, as many as
  // follow each other; the next sixteen bytes start after them. Each byte
  // is classified once: escaped holds the bits of the bytes from used up to
  // the end of the block that was classified last.
  std::size_t classified = used;
  unsigned escaped = 0;
  while (used < size && held < TexPieceLength) {
    const __m128i bytes = source.At(used);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + held), bytes);
    if (used == classified) {
      const std::size_t count = std::min<std::size_t>(size - used, 16);
      const unsigned first = FirstBits(count);
      if (ascii && (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & first) != 0) return false;
      escaped = static_cast<unsigned>(_mm_movemask_epi8(EscapedLanes(bytes, kind))) & first;
      classified = used + count;
    }
    const std::size_t room = TexPieceLength - held;
    const std::size_t run =
        escaped != 0 ? static_cast<std::size_t>(std::countr_zero(escaped)) : classified - used;
    if (run >= room) {
      held += room;
      used += room;
      break;
    }
    held += run;
    used += run;
    escaped >>= run;
    for (; (escaped & 1) != 0 && held < TexPieceLength; escaped >>= 1) {
      const Escape& escape = escapes[static_cast<unsigned char>(data[used++])];
      std::memcpy(piece + held, &escape, sizeof escape);
      held += escape.Length;
    }
  }
  return true;
}

#else

// Where bytes cannot be compared 16 at a time, a table tells them apart.
// For each kind of text, the bytes written as themselves (1) and those
// written as their escape (0).
using PlainTable = std::array<unsigned char, 256>;

constexpr PlainTable MakePlainTable(TexText where) {
  const EscapeTable& escapes = kEscapeTables[static_cast<int>(where)];
  PlainTable plain{};
  for (int c = 0; c < 0x100; ++c) plain[c] = escapes[c].Length == 1 && escapes[c].Text[0] == static_cast<char>(c);
  return plain;
}

constexpr PlainTable kPlainTables[] = {
    MakePlainTable(TexText::Wrapped),
    MakePlainTable(TexText::Unwrapped),
    MakePlainTable(TexText::Name),
};

BlockBits BitsOfText(std::string_view text, TexText where) {
  const unsigned char* plain = kPlainTables[static_cast<int>(where)].data();
  BlockBits bits{0, 0};
  for (const char c : text) {
    bits.Escaped |= plain[static_cast<unsigned char>(c)] == 0;
    bits.High |= static_cast<unsigned char>(c) >= 0x80;
    if (bits.High != 0) break;
  }
  return bits;
}

class BlockSource {
 public:
  BlockSource(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  const char* data_;
  std::size_t size_;
};

// Each byte as itself or as its escape (a byte written as itself is its own
// entry).
template <bool ascii>
bool EscapeUpToLength(const BlockSource& source, TexText where, std::size_t& used, char* piece, std::size_t& held) {
  const Escape* escapes = kEscapeTables[static_cast<int>(where)].data();
  const char* data = source.Data();
  const std::size_t size = source.Size();
  while (used < size && held < TexPieceLength) {
    const auto c = static_cast<unsigned char>(data[used]);
    if (ascii && c >= 0x80) return false;
    std::memcpy(piece + held, &escapes[c], sizeof(Escape));
    held += escapes[c].Length;
    ++used;
  }
  return true;
}

#endif

// In running text a blank is kept at the end of the piece, before the "%":
// at the start of the next line TeX would drop it.
void KeepBlank(const BlockSource& source, TexText where, std::size_t& used, char* piece, std::size_t& held) {
  if (used < source.Size() && where != TexText::Unwrapped && IsBlank(source.Data()[used])) {
    piece[held++] = ' ';
    ++used;
  }
}

// EscapeAsciiTexText for text of at least one byte.
[[gnu::noinline]] std::size_t EscapeAsciiTexPieces(std::string_view text, TexText where, char* out) {
  const BlockSource source(text.data(), text.size());
  std::size_t used = 0;
  std::size_t length = 0;
  for (;;) {
    char* piece = out + length;
    std::size_t held = 0;
    if (!EscapeUpToLength<true>(source, where, used, piece, held)) return TexNeedsConversion;
    KeepBlank(source, where, used, piece, held);
    length += held;
    if (used == text.size()) return length;
    out[length++] = '%';
    out[length++] = '\r';
    out[length++] = '\n';
  }
}

#if defined(__SSE2__)

// EscapeAsciiTexText for text of 1 to 32 bytes, ASCII, that first and
// second hold (zeros after its end) and whose escaped bytes are escaped. The
// text goes to out as the two blocks, and each escape is followed by the
// bytes after it, from a copy of the blocks that zeros follow: the next
// escape or the end cuts them short. Text that this makes longer than a
// piece is left to EscapeAsciiTexPieces.
[[gnu::noinline]] std::size_t EscapeShortAsciiTexText(const char* data, std::size_t size, __m128i first,
                                                      __m128i second, std::uint32_t escaped, TexText where,
                                                      char* out) {
  alignas(16) char copy[48];
  _mm_store_si128(reinterpret_cast<__m128i*>(copy), first);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), second);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 32), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
  const Escape* escapes = kEscapeTables[static_cast<int>(where)].data();
  std::size_t held = 0;
  std::size_t next = 0;  // the first byte of text not yet counted in held
  for (std::uint32_t left = escaped; left != 0; left &= left - 1) {
    const std::size_t at = static_cast<std::size_t>(std::countr_zero(left));
    held += at - next;  // the bytes before it, in place already
    const Escape& escape = escapes[static_cast<unsigned char>(data[at])];
    std::memcpy(out + held, &escape, sizeof escape);
    held += escape.Length;
    next = at + 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + held),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + next)));
    if (next + 16 < size) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + held + 16),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + next + 16)));
    }
  }
  const std::size_t length = held + (size - next);
  // Within the length, no byte but the last can have reached it.
  if (length > TexPieceLength) return EscapeAsciiTexPieces(std::string_view(data, size), where, out);
  return length;
}

#endif

}  // namespace

bool IsPlainTexPiece(std::string_view text, TexText where) {
  if (text.size() > TexPieceLength) return false;
  const BlockBits bits = BitsOfText(text, where);
  return (bits.Escaped | bits.High) == 0;
}

TexTextNeeds TexTextNeedsOf(std::string_view text, TexText where) {
  const BlockBits bits = BitsOfText(text, where);
  if (bits.High != 0) return TexTextNeeds::Conversion;
  return bits.Escaped == 0 && text.size() <= TexPieceLength ? TexTextNeeds::Nothing : TexTextNeeds::Escaping;
}

std::size_t EscapeAsciiTexPiece(std::string_view& input, TexText where, char* out) {
  if (input.empty()) return 0;
  const BlockSource source(input.data(), input.size());
  std::size_t used = 0;
  std::size_t held = 0;
  EscapeUpToLength<false>(source, where, used, out, held);
  KeepBlank(source, where, used, out, held);
  input.remove_prefix(used);
  if (!input.empty()) out[held++] = '%';
  return held;
}

std::size_t EscapeAsciiTexText(std::string_view text, TexText where, char* out) {
  const std::size_t size = text.size();
  if (size == 0) return 0;
#if defined(__SSE2__)
  if (size <= 32) {
    const char* data = text.data();
    const std::size_t firstCount = std::min<std::size_t>(size, 16);
    const __m128i first = LoadUpTo16(data, firstCount);
    // Most texts are a few bytes written as themselves: one short test, one copy.
    const unsigned firstBits = FirstBits(firstCount);
    if (size <= 16 && (CommonPlainBits(first, kKindBytes[static_cast<int>(where)]) & firstBits) == firstBits) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
      return size;
    }
    BlockBits bits = BitsOf(first, firstCount, where);
    if (size <= 16 && (bits.Escaped | bits.High) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
      return size;
    }
    __m128i second = _mm_setzero_si128();
    if (size > 16) {
      second = LoadUpTo16(data + 16, size - 16);
      const BlockBits more = BitsOf(second, size - 16, where);
      bits.Escaped |= more.Escaped << 16;
      bits.High |= more.High;
    }
    if (bits.High != 0) return TexNeedsConversion;
    return EscapeShortAsciiTexText(data, size, first, second, bits.Escaped, where, out);
  }
#endif
  return EscapeAsciiTexPieces(text, where, out);
}

void EscapeTexPiece(std::string_view& input, TexText where, std::string& out) {
  if (input.empty()) return;
  const BlockSource source(input.data(), input.size());
  const char* data = input.data();
  const std::size_t size = input.size();
  // The piece is composed here and goes to out in one append; only a long
  // run of continuation bytes past the length needs more.
  char piece[192];
  std::size_t used = 0;
  std::size_t held = 0;
  EscapeUpToLength<false>(source, where, used, piece, held);
  // Then the rest of a character that began before the end.
  while (used < size && IsContinuationByte(data[used])) {
    if (held >= sizeof piece - 2) {
      out.append(piece, held);
      held = 0;
    }
    piece[held++] = data[used++];
  }
  KeepBlank(source, where, used, piece, held);
  input.remove_prefix(used);
  if (!input.empty()) piece[held++] = '%';
  out.append(piece, held);
}

}  // namespace unitdocs
