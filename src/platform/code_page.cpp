#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include <cstdint>

namespace unitdocs {

namespace {

struct PageName {
  CodePageCode Page;
  std::string_view Shown;     // as the user writes it
  const char* IconvName;      // as the C library knows it
};

constexpr PageName kPages[] = {
    {CodePage437, "437", "IBM437"},   {CodePage850, "850", "IBM850"},   {CodePage866, "866", "IBM866"},
    {CodePage1252, "1252", "CP1252"}, {CodePageUtf8, "UTF-8", "UTF-8"},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: any high bit in a word is a byte beyond ASCII.
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    memcpy(&word, p, 8);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080u) == 0;
}

iconv_t Descriptor(void* d) { return static_cast<iconv_t>(d); }

}  // namespace

std::optional<CodePageCode> CodePageNamed(std::string_view name) {
  if (SameLetters(name, "UTF8")) return CodePageUtf8;
  if (name.size() > 2 && SameLetters(name.substr(0, 2), "CP")) name.remove_prefix(2);
  for (const PageName& page : kPages)
    if (SameLetters(name, page.Shown)) return page.Page;
  return std::nullopt;
}

std::string_view CodePageName(CodePageCode page) {
  for (const PageName& p : kPages)
    if (p.Page == page) return p.Shown;
  return {};
}

std::size_t Utf8CutLength(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  auto continuation = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  std::size_t cut = max;
  while (cut > 0 && max - cut < 3 && continuation(cut)) --cut;
  return continuation(cut) ? max : cut;
}

Utf8Converter::Utf8Converter(CodePageCode from) : from_(from) {
  const char* iconvName = nullptr;
  for (const PageName& p : kPages)
    if (p.Page == from) iconvName = p.IconvName;
  if (iconvName == nullptr) {
    openError_ = "unknown code page";
    return;
  }
  iconv_t d = iconv_open("UTF-8", iconvName);
  if (d == reinterpret_cast<iconv_t>(-1)) {
    openError_ = strerror(errno);
    return;
  }
  descriptor_ = d;
}

Utf8Converter::~Utf8Converter() {
  if (descriptor_ != nullptr) iconv_close(Descriptor(descriptor_));
}

std::string_view Utf8Converter::Convert(std::string_view text) {
  if (IsAscii(text)) return text;
  buffer_.clear();
  ConvertInto(text, buffer_);
  return buffer_;
}

void Utf8Converter::AppendTo(std::string_view text, std::string& out) {
  if (IsAscii(text)) {
    out.append(text);
  } else {
    ConvertInto(text, out);
  }
}

void Utf8Converter::ConvertInto(std::string_view text, std::string& out) {
  iconv_t d = Descriptor(descriptor_);
  iconv(d, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
  const std::size_t start = out.size();
  // One source byte gives at most three UTF-8 bytes (U+FFFD included), so
  // the room is known before the call and the loop resizes at most once
  // more for safety.
  out.resize(start + 3 * text.size());
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  std::size_t used = start;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    std::size_t outLeft = out.size() - used;
    std::size_t result = iconv(d, &in, &inLeft, &dst, &outLeft);
    used = static_cast<std::size_t>(dst - out.data());
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() + 3 * inLeft + kReplacement.size());
      continue;
    }
    // EILSEQ or an incomplete sequence at the end: the byte has no
    // character; it shows as U+FFFD and the conversion goes on after it.
    if (out.size() - used < kReplacement.size()) out.resize(used + kReplacement.size() + 3 * inLeft);
    out.replace(used, kReplacement.size(), kReplacement);
    used += kReplacement.size();
    ++in;
    --inLeft;
    iconv(d, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
}

}  // namespace unitdocs
