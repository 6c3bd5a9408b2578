#include "writers/tex/tex_escape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace unitdocs {

using namespace tex_escape_detail;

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

#if defined(__SSE2__)

// The other plain bytes of bytes.
inline __m128i RarePlainLanes(__m128i bytes, const KindBytes& kind) {
  const __m128i brackets =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(']')));
  const __m128i kinds =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, KindLanes(kind.Exclamation)), _mm_cmpeq_epi8(bytes, KindLanes(kind.At)));
  return _mm_or_si128(_mm_or_si128(brackets, kinds), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')));
}

// The bits of the bytes among the first of bytes that plain does not hold
// (all plain bytes, or the common ones); the bytes from 0x80 up are not
// among them.
inline unsigned EscapedBits(__m128i bytes, __m128i plain, unsigned first) {
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(plain, bytes))) & first;
}

inline BlockBits BitsOf(__m128i bytes, std::size_t count, TexText where) {
  const KindBytes& kind = kKindBytes[static_cast<int>(where)];
  const unsigned first = FirstBits(count);
  const __m128i plain = _mm_or_si128(CommonPlainLanes(bytes, kind), RarePlainLanes(bytes, kind));
  return {EscapedBits(bytes, plain, first), static_cast<unsigned>(_mm_movemask_epi8(bytes)) & first};
}

// The bits of text, every byte of it (all but the last few bits of a long
// text are ORed together, so only their being 0 tells anything); the test
// stops at a byte from 0x80 up.
BlockBits BitsOfText(std::string_view text, TexText where) {
  const char* at = text.data();
  const std::size_t size = text.size();
  if (size <= 16) {
    if (size == 0) return {0, 0};
    // Most are a few common bytes: the rest of the test only for the others.
    const KindBytes& kind = kKindBytes[static_cast<int>(where)];
    const __m128i bytes = LoadUpTo16(at, size);
    const unsigned first = FirstBits(size);
    const __m128i common = CommonPlainLanes(bytes, kind);
    if ((static_cast<unsigned>(_mm_movemask_epi8(common)) & first) == first) return {0, 0};
    return {EscapedBits(bytes, _mm_or_si128(common, RarePlainLanes(bytes, kind)), first),
            static_cast<unsigned>(_mm_movemask_epi8(bytes)) & first};
  }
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
  // follow each other (a plain byte that is not a common one goes the same
  // way, as its own entry); the next sixteen bytes start after them. Each
  // byte is classified once: escaped holds the bits of the bytes from used
  // up to the end of the block that was classified last.
  std::size_t classified = used;
  unsigned escaped = 0;
  while (used < size && held < TexPieceLength) {
    const __m128i bytes = source.At(used);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(piece + held), bytes);
    if (used == classified) {
      const std::size_t count = std::min<std::size_t>(size - used, 16);
      const unsigned first = FirstBits(count);
      if (ascii && (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & first) != 0) return false;
      escaped = EscapedBits(bytes, CommonPlainLanes(bytes, kind), first);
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

}  // namespace

// EscapeAsciiTexText for text of at least one byte.
std::size_t tex_escape_detail::EscapeAsciiTexPieces(std::string_view text, TexText where, char* out) {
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

std::size_t tex_escape_detail::EscapeOneAsciiTexByte(const char* data, std::size_t size, __m128i block,
                                                     unsigned other, TexText where, char* out) {
  // The block, the byte's entry over it, then the bytes after the byte from
  // a copy of the block that zeros follow.
  const std::size_t at = static_cast<std::size_t>(std::countr_zero(other));
  const Escape& escape = kEscapeTables[static_cast<int>(where)][static_cast<unsigned char>(data[at])];
  alignas(16) char copy[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(copy), block);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
  std::memcpy(out + at, &escape, sizeof escape);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + escape.Length),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + at + 1)));
  return size - 1 + escape.Length;
}


// EscapeAsciiTexText for text of 1 to 32 bytes, given the block of its
// first 16 (zeros after its end) and that block's common plain lanes. When
// its escapes keep it within one piece, the text goes to out as two blocks,
// and each escape is followed by the bytes after it, from a copy of the
// blocks that zeros follow: the next escape or the end cuts them short.
// Text that this makes longer than a piece is left to EscapeAsciiTexPieces.
std::size_t tex_escape_detail::EscapeShortAsciiTexText(const char* data, std::size_t size, __m128i first,
                                                       __m128i firstCommon, TexText where, char* out) {
  const Escape* escapes = kEscapeTables[static_cast<int>(where)].data();
  // The bytes that are not common go through the table: a plain one is its
  // own entry, so it needs no test of its own.
  const KindBytes& kind = kKindBytes[static_cast<int>(where)];
  const std::size_t firstCount = std::min<std::size_t>(size, 16);
  const unsigned firstBits = FirstBits(firstCount);
  std::uint32_t escaped = EscapedBits(first, firstCommon, firstBits);
  std::uint32_t high = static_cast<unsigned>(_mm_movemask_epi8(first)) & firstBits;
  __m128i second = _mm_setzero_si128();
  if (size > 16) {
    second = LoadUpTo16(data + 16, size - 16);
    const unsigned secondBits = FirstBits(size - 16);
    escaped |= EscapedBits(second, CommonPlainLanes(second, kind), secondBits) << 16;
    high |= static_cast<unsigned>(_mm_movemask_epi8(second)) & secondBits;
  }
  if (high != 0) return TexNeedsConversion;
  alignas(16) char copy[48];
  _mm_store_si128(reinterpret_cast<__m128i*>(copy), first);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), second);
  _mm_store_si128(reinterpret_cast<__m128i*>(copy + 32), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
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
  if (input.size() <= 32) {
    // A short text that is one piece is escaped whole, in room of its own.
    char whole[TexAsciiTextRoom(32)];
    const std::size_t length = EscapeAsciiTexText(input, where, whole);
    if (length <= TexPieceLength) {
      std::memcpy(out, whole, TexAsciiPieceRoom);
      input = {};
      return length;
    }
  }
  const BlockSource source(input.data(), input.size());
  std::size_t used = 0;
  std::size_t held = 0;
  EscapeUpToLength<false>(source, where, used, out, held);
  KeepBlank(source, where, used, out, held);
  input.remove_prefix(used);
  if (!input.empty()) out[held++] = '%';
  return held;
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
