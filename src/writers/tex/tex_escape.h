#pragma once
// Text for LaTeX: the characters that TeX treats specially are written as
// commands or in math mode, and long texts are cut into pieces of about 80
// characters that end in "%", so that TeX joins the lines without a space.
// The input is UTF-8 (the writer converts source text first); a piece never
// ends inside a character.

#include <string>
#include <string_view>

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

/// Every piece of text, escaped, into out (TexAsciiTextRoom(text.size())
/// bytes), each piece after the first on a line of its own (after CR LF);
/// returns their length. The bytes of text are classified and copied in one
/// pass, so for text that needs no escape this is a copy. When text holds a
/// byte from 0x80 up (TexTextNeeds::Conversion), out holds nothing of use
/// and the result is TexNeedsConversion.
std::size_t EscapeAsciiTexText(std::string_view text, TexText where, char* out);

}  // namespace unitdocs
