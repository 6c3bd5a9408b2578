#pragma once
// Reading the name and argument of a directive comment ("{$IFDEF X}",
// "(*$I FILE*)") and of the help markup toggles ("{#Z+}").

#include <string>
#include <string_view>

namespace unitdocs {

/// Directive codes returned by DirectiveCode.
enum DirectiveCodeValue : int {
  DirectiveNone = 0,  // not a conditional directive: a switch directive
  DirectiveDefine = 1,
  DirectiveUndef = 2,
  DirectiveIfdef = 3,
  DirectiveIfndef = 4,
  DirectiveElse = 5,
  DirectiveEndif = 6,
  DirectiveIfopt = 7,
  DirectiveIfnopt = 8,
};

/// For a comment piece that starts with its opening delimiter: bodyStart :=
/// the position after it, closing := the character that begins its closing
/// one ("}" or "*"). False when text opens no comment.
bool CommentOpening(std::string_view text, std::size_t& bodyStart, char& closing);

/// True when the comment piece text (with its opening delimiter) holds the
/// directive name, in any case, followed by a blank, control character, "+",
/// "-", the closing character or the end; arg := the upper-cased word after
/// it (up to a blank, control character, "," or the closing character).
bool ParseDirective(std::string_view name, std::string_view text, std::string& arg);

/// The upper-cased character after the "$" or "#" that opens the name in a
/// comment piece ("I" in "{$IFDEF X}"), 0 when it has none: ParseDirective
/// finds only names whose second character that is.
char DirectiveLetter(std::string_view text);

/// A directive name followed by "+" (flag := true) or "-" (flag := false);
/// false with flag unchanged otherwise.
bool ParseToggle(std::string_view name, std::string_view text, bool& flag);

/// The code of the first conditional directive that text holds with an
/// argument other than "+" or "-"; DirectiveNone if none.
int DirectiveCode(std::string_view text, std::string& arg);

}  // namespace unitdocs
