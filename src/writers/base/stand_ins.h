#pragma once
// Source text in a help file. Bytes that a format would read as its own
// markup, and control bytes, never reach the file as they are: each is
// written as a visible stand-in, so that a comment or a string can neither
// open a link nor end a record, and the reader still sees that a byte stood
// there.

#include <string>
#include <string_view>

#include "util/strings.h"

namespace unitdocs {

/// The byte written in place of a source byte that a format cannot hold as text.
inline constexpr char StandInByte = '?';

/// The control bytes 0 to 31 except the tab (a blank to every reader), and 127.
CharSet ControlBytes();

/// text with every byte of replaced written as StandInByte. The result is
/// text itself when nothing is replaced, otherwise buffer, which holds it.
std::string_view WithStandIns(std::string_view text, const CharSet& replaced, std::string& buffer);

}  // namespace unitdocs
