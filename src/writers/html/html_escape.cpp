#include "writers/html/html_escape.h"

#include <array>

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

}  // namespace

void AppendHtmlText(std::string_view utf8, std::string& out) {
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::string_view replacement = kReplacements.Text[static_cast<unsigned char>(utf8[i])];
    if (replacement.empty()) continue;
    out.append(utf8, plain, i - plain);
    out += replacement;
    plain = i + 1;
  }
  out.append(utf8, plain);
}

void AppendAnchorName(std::string_view name, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (kAnchorChars[b]) continue;
    out.append(name, plain, i - plain);
    const char escaped[3] = {'-', kHex[b >> 4], kHex[b & 15]};
    out.append(escaped, 3);
    plain = i + 1;
  }
  out.append(name, plain);
}

}  // namespace unitdocs
