#include "writers/html/html_escape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unitdocs {

namespace {

// What each byte becomes; empty for a byte that stays as it is.
struct Replacements {
  std::array<std::string_view, 256> Text{};
  Replacements() {
    // U+2400 + b in UTF-8 for the C0 controls: E2 90 80+b.
    static constexpr std::array<char[4], 32> kPictures = [] {
      std::array<char[4], 32> pictures{};
      for (int b = 0; b < 32; ++b) {
        pictures[b][0] = static_cast<char>(0xE2);
        pictures[b][1] = static_cast<char>(0x90);
        pictures[b][2] = static_cast<char>(0x80 + b);
      }
      return pictures;
    }();
    for (int b = 0; b < 32; ++b)
      if (b != '\t') Text[b] = std::string_view(kPictures[b], 3);
    Text[0x7F] = "\xE2\x90\xA1";  // U+2421, the symbol for delete
    Text['&'] = "&amp;";
    Text['<'] = "&lt;";
    Text['>'] = "&gt;";
    Text['"'] = "&quot;";
  }
};

const Replacements kReplacements;

// The bytes that an id holds as they are: letters, digits, "_" and ".".
constexpr std::array<bool, 256> kAnchorChars = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c)
    plain[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  return plain;
}();

// The bytes that HtmlTextStaysAsIs passes: the tab and the printable ASCII
// characters but the four of markup.
constexpr std::array<bool, 256> kStaysAsIs = [] {
  std::array<bool, 256> stays{};
  for (int c = 0; c < 256; ++c)
    stays[c] = (c == '\t' || (c >= 32 && c < 127)) && c != '&' && c != '<' && c != '>' && c != '"';
  return stays;
}();

bool StaysAsIsByteByByte(std::string_view text) {
  for (const char c : text)
    if (!kStaysAsIs[static_cast<unsigned char>(c)]) return false;
  return true;
}

std::uint64_t Load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

}  // namespace

namespace {

// The test of 8 bytes and more for HtmlTextStaysAsIs and CopyIfStaysAsIs:
// the last 8 or 16 first, which overlap the others when the count is not a
// multiple; with copy the bytes that pass go to `to` as they are tested.
template <bool copy>
bool LongTextStays(const char* at, std::size_t count, char* to) {
  using namespace html_escape_detail;
#if defined(__SSE2__)
  if (count >= 16) {
    // A byte stays when it is above 0x1F and below 0x7F as a signed byte and
    // is none of the four of markup.
    const __m128i below = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), two = _mm_set1_epi8(2),
                  angle = _mm_set1_epi8('>'), four = _mm_set1_epi8(4), ampQuote = _mm_set1_epi8('&');
    auto stays = [&](__m128i bytes) {
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_sub_epi8(below, _mm_set1_epi8(1))),
                                              _mm_cmplt_epi8(bytes, del));
      const __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, two), angle),
                                          _mm_cmpeq_epi8(_mm_or_si128(bytes, four), ampQuote));
      return _mm_movemask_epi8(_mm_andnot_si128(markup, printable)) == 0xFFFF;
    };
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + count - 16));
    bool all = stays(last);
    for (std::size_t i = 0; i + 16 <= count && all; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      all = stays(bytes);
      if constexpr (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    }
    if constexpr (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16), last);
    return all;
  }
#endif
  const std::uint64_t last = Load8(at + count - 8);
  std::uint64_t marks = MaybeReplaced(last);
  for (std::size_t i = 0; i + 8 <= count && marks == 0; i += 8) {
    const std::uint64_t word = Load8(at + i);
    marks = MaybeReplaced(word);
    if constexpr (copy) std::memcpy(to + i, &word, 8);
  }
  if constexpr (copy) std::memcpy(to + count - 8, &last, 8);
  return marks == 0;
}

}  // namespace

bool HtmlTextStaysAsIs(std::string_view text) {
  if (text.size() >= 8) {
    // A refused byte may be a tab, which stays.
    return LongTextStays<false>(text.data(), text.size(), nullptr) || StaysAsIsByteByByte(text);
  }
  char copy[8];
  return CopyIfStaysAsIs(text, copy);
}

namespace html_escape_detail {

bool CopyLongIfStaysAsIs(std::string_view text, char* to) {
  // A refused byte may be a tab, which stays.
  return LongTextStays<true>(text.data(), text.size(), to) || CopyIfEveryByteStays(text, to);
}

bool CopyIfEveryByteStays(std::string_view text, char* to) {
  if (!StaysAsIsByteByByte(text)) return false;
  std::memcpy(to, text.data(), text.size());
  return true;
}

}  // namespace html_escape_detail

void AppendHtmlText(std::string_view utf8, std::string& out) {
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  const char* plain = p;  // start of the bytes not yet appended
  auto replace = [&](const char* at) {
    const std::string_view replacement = kReplacements.Text[static_cast<unsigned char>(*at)];
    if (replacement.empty()) return;  // a tab
    out.append(plain, static_cast<std::size_t>(at - plain));
    out.append(replacement.data(), replacement.size());
    plain = at + 1;
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time where the host compares them at once: a byte
  // may be replaced when it is a control character (its own minimum with
  // 31; the tab is one too), the delete or one of the four markup
  // characters.
  const __m128i control = _mm_set1_epi8(31), del = _mm_set1_epi8(0x7F), amp = _mm_set1_epi8('&'),
                lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), quote = _mm_set1_epi8('"');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i found = _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes);
    found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpeq_epi8(bytes, amp)));
    found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt)));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, quote));
    for (auto marks = static_cast<unsigned>(_mm_movemask_epi8(found)); marks != 0; marks &= marks - 1)
      replace(p + std::countr_zero(marks));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time, the same bytes found by their differences with
    // each one looked for: in the word's lowest marked byte they are exact.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t marks = ((word - 32 * kOnes) & ~word & kHighs) | zeros(word ^ (0x7F * kOnes)) |
                                  zeros(word ^ ('&' * kOnes)) | zeros(word ^ ('<' * kOnes)) |
                                  zeros(word ^ ('>' * kOnes)) | zeros(word ^ ('"' * kOnes));
      if (marks == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(marks) >> 3;
      replace(p);
      ++p;
    }
  }
  for (; p != end; ++p)
    if (!kReplacements.Text[static_cast<unsigned char>(*p)].empty()) replace(p);
  out.append(plain, static_cast<std::size_t>(end - plain));
}

// Names from the source nearly always stay as they are.
bool AnchorNameStaysAsIs(std::string_view name) {
  const char* const at = name.data();
  const std::size_t count = name.size();
#if defined(__SSE2__)
  // Letters are the bytes that are "a" to "z" with bit 5 set; the signed
  // compares leave out every byte from 0x80 up.
  auto every = [](__m128i bytes) {
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    const __m128i other =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)) == 0xFFFF;
  };
  if (count > 16) {
    if (!every(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + count - 16)))) return false;
    for (std::size_t i = 0; i + 16 <= count; i += 16)
      if (!every(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)))) return false;
    return true;
  }
  // Up to 16 bytes in two words, which overlap or repeat: the first and last
  // 8, or fewer in one word as the first and last 4, or the first, middle
  // and last byte among letters.
  std::uint64_t first;
  std::uint64_t last;
  if (count >= 8) {
    first = Load8(at);
    last = Load8(at + count - 8);
  } else if (count != 0) {
    first = last = stand_ins_detail::ShortTextWord(at, count, 'a' * html_escape_detail::kOnes);
  } else {
    return true;
  }
  return every(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
#else
  for (std::size_t i = 0; i < count; ++i)
    if (!kAnchorChars[static_cast<unsigned char>(at[i])]) return false;
  return true;
#endif
}

void AppendAnchorName(std::string_view name, std::string& out) {
  if (AnchorNameStaysAsIs(name)) {
    out.append(name);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char* p = name.data();
  const char* const end = p + name.size();
  const char* plain = p;  // start of the bytes not yet appended
  for (; p != end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (kAnchorChars[b]) continue;
    out.append(plain, static_cast<std::size_t>(p - plain));
    const char escaped[3] = {'-', kHex[b >> 4], kHex[b & 15]};
    out.append(escaped, 3);
    plain = p + 1;
  }
  out.append(plain, static_cast<std::size_t>(end - plain));
}

}  // namespace unitdocs
