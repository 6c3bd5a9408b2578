#pragma once
// Text for HTML. Source text reaches the page only through these functions:
// the characters that HTML reads as markup become character references, and
// control bytes become visible stand-ins, so that no byte of a unit can
// start a tag, an entity or a script.

#include <cstdint>
#include <string>
#include <string_view>

namespace unitdocs {

/// Appends utf8 to out with &, <, > and " as character references, every
/// control byte (0 to 31 but the tab, and 127) as the Unicode control
/// picture of its value (U+2400 to U+241F, U+2421), and the rest as it is.
void AppendHtmlText(std::string_view utf8, std::string& out);

/// True when text is ASCII that AppendHtmlText appends as it is (no control
/// byte but the tab, no markup character), which every code page's
/// conversion to UTF-8 leaves as it is too.
bool HtmlTextStaysAsIs(std::string_view text);

/// Appends name as a fragment identifier: ASCII letters, digits, "_" and "."
/// as they are, every other byte as "-" and two upper-case hexadecimal
/// digits. The result needs no escaping in an id or an href.
void AppendAnchorName(std::string_view name, std::string& out);

}  // namespace unitdocs
