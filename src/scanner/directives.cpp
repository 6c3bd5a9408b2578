/*
 * Recognises a directive at the start of a comment and extracts its argument. CommentOpening finds
 * where the body begins, ParseDirective matches one name there, and ParseToggle and DirectiveCode
 * build on that match. No state is kept between calls; results go back through return values and
 * reference parameters.
 */
#include "scanner/directives.h"

#include "util/strings.h"

namespace unitdocs {

bool CommentOpening(std::string_view text, std::size_t& bodyStart, char& closing) {
  if (!text.empty() && text[0] == '(') {
    bodyStart = 2;
    closing = '*';
    return true;
  }
  if (!text.empty() && text[0] == '{') {
    bodyStart = 1;
    closing = '}';
    return true;
  }
  return false;
}

bool ParseDirective(std::string_view name, std::string_view text, std::string& arg) {
  std::size_t i;
  char closing;
  if (!CommentOpening(text, i, closing)) return false;
  if (i + name.size() > text.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (UpperChar(text[i + k]) != UpperChar(name[k])) return false;
  i += name.size();
  if (i < text.size()) {
    char c = text[i];
    // The name must end here, which keeps "$I" from matching the start of "$IFDEF".
    if (static_cast<unsigned char>(c) > 32 && c != '+' && c != '-' && c != closing) return false;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  // Cleared only after the name has matched, so a failed attempt leaves the caller's arg as it
  // was.
  arg.clear();
  while (i < text.size()) {
    char c = text[i];
    if (static_cast<unsigned char>(c) <= 32 || c == ',' || c == closing) break;
    arg.push_back(UpperChar(c));
    ++i;
  }
  return true;
}

char DirectiveLetter(std::string_view text) {
  std::size_t body;
  char closing;
  if (!CommentOpening(text, body, closing) || body + 1 >= text.size()) return '\0';
  return UpperChar(text[body + 1]);
}

bool ParseToggle(std::string_view name, std::string_view text, bool& flag) {
  std::string arg;
  if (!ParseDirective(name, text, arg)) return false;
  if (arg == "+") {
    flag = true;
    return true;
  }
  if (arg == "-") {
    flag = false;
    return true;
  }
  return false;
}

int DirectiveCode(std::string_view text, std::string& arg) {
  static constexpr std::string_view kNames[] = {"$DEFINE", "$UNDEF", "$IFDEF", "$IFNDEF",
                                                "$ELSE",   "$ENDIF", "$IFOPT", "$IFNOPT"};
  const char letter = DirectiveLetter(text);
  int code = 0;
  for (std::string_view name : kNames) {
    // Counting before the test gives the first name code 1, so kNames must keep the order of
    // DirectiveCodeValue: "{$IFDEF X}" matches the third name and returns 3.
    ++code;
    if (name[1] == letter && ParseDirective(name, text, arg) && arg != "+" && arg != "-") return code;
  }
  return DirectiveNone;
}

}  // namespace unitdocs
