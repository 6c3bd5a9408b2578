#pragma once
// Text for LaTeX: the characters that TeX treats specially are written as
// commands or in math mode, and long texts are cut into pieces of about 80
// characters that end in "%", so that TeX joins the lines without a space.

#include <string>
#include <string_view>

namespace unitdocs {

/// The length a piece reaches before it is cut (the last character may take
/// it further, since an escape is never split).
constexpr std::size_t TexPieceLength = 80;

/// Appends the next piece of input, escaped, to out and removes what it used
/// from input; when input remains the piece ends in "%". Blanks become
/// "{\fs}" when blanksAsSpaces is true (unwrapped text), else stay blanks.
void EscapeTexPiece(std::string_view& input, bool blanksAsSpaces, std::string& out);

}  // namespace unitdocs
