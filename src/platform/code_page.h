#pragma once
// Code pages of Pascal sources, and their conversion to UTF-8 through the C
// library's iconv. The .TPH, .HDF and .TXT files keep the source bytes as
// they are; the writers of UTF-8 formats (TeX, HTML) convert source text with
// a Utf8Converter.
//
// Use: one converter per run, for the code page that /C chose:
//   Utf8Converter converter(settings.SourceCodePage);
//   if (!converter.IsOpen()) ... report converter.OpenError() ...
//   std::string_view utf8 = converter.Convert(sourceText);  // valid until the next call
// Control bytes (0 to 31, 127) come out as they went in: deciding how they
// show is the writer's job.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unitdocs {

enum CodePageCode : std::uint8_t {
  CodePage437 = 0,  // the DOS default, with box drawing
  CodePage850,      // DOS Western Europe
  CodePage866,      // DOS Cyrillic
  CodePage1252,     // Windows Western Europe
  CodePageUtf8,
};

/// The code page a /C value names, without regard to case: "437", "850",
/// "866", "1252" (each also with a "CP" prefix), "UTF-8" or "UTF8"; nothing
/// for any other name.
std::optional<CodePageCode> CodePageNamed(std::string_view name);

/// The name of the code page as the usage text and messages show it.
std::string_view CodePageName(CodePageCode page);

/// Where to cut UTF-8 text to at most max bytes without splitting a
/// character: max, or less when a character would be cut short there (the
/// cut moves back over at most three continuation bytes, so that broken
/// text is still cut at max).
std::size_t Utf8CutLength(std::string_view text, std::size_t max);

/// Converts text from one code page to UTF-8. A byte that has no character
/// in the code page (0x81 in 1252), and every byte of a broken UTF-8
/// sequence, becomes U+FFFD. Text of ASCII bytes only is returned unchanged
/// without a call to iconv; other text is converted whole into one buffer
/// that the converter keeps and reuses, so a call allocates only when the
/// buffer must grow.
class Utf8Converter {
 public:
  explicit Utf8Converter(CodePageCode from);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  /// False when the C library has no conversion for the code page.
  bool IsOpen() const { return descriptor_ != nullptr; }
  /// Why the conversion could not be opened ('' when it is open).
  const std::string& OpenError() const { return openError_; }
  CodePageCode From() const { return from_; }

  /// text in UTF-8; valid until the next call. REQUIRES IsOpen().
  std::string_view Convert(std::string_view text);
  /// Appends text in UTF-8 to out. REQUIRES IsOpen().
  void AppendTo(std::string_view text, std::string& out);

 private:
  void ConvertInto(std::string_view text, std::string& out);

  CodePageCode from_;
  void* descriptor_ = nullptr;  // the iconv_t, null when not open
  std::string openError_;
  std::string buffer_;  // Convert's result, reused
};

}  // namespace unitdocs
