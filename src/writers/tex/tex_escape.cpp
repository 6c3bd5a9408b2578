#include "writers/tex/tex_escape.h"

#include <charconv>

namespace unitdocs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void AppendControl(unsigned char c, std::string& out) {
  char digits[4];
  auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(c)).ptr;
  out += "\\ctlsymb{";
  out.append(digits, end);
  out += '}';
}

void AppendEscaped(char c, TexText where, std::string& out) {
  switch (c) {
    case ' ':
    case '\t':
      if (where == TexText::Unwrapped) {
        out += "{\\fs}";
      } else {
        out += ' ';
      }
      return;
    case '"': out += "$''$"; return;
    case '#':
    case '$':
    case '%':
    case '&':
    case '_':
    case '{':
    case '}':
      out += "\\protect\\";
      out += c;
      return;
    case '\'': out += "$'$"; return;
    case '<':
    case '>':
      out += '$';
      out += c;
      out += '$';
      return;
    case '|':
      out += where == TexText::Name ? "{\\barsymb}" : "$|$";
      return;
    case '!':
    case '@':
      if (where == TexText::Name) {
        out += c == '!' ? "{\\exclsymb}" : "{\\atsymb}";
      } else {
        out += c;
      }
      return;
    case '\\': out += "$\\setminus$"; return;
    case '^': out += "{\\hatsymb}"; return;
    case '`': out += "{\\gravesymb}"; return;  // a curly quote in the text fonts
    case '~': out += "$\\sim$"; return;
    default: break;
  }
  unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) {
    AppendControl(byte, out);
  } else {
    out += c;
  }
}

}  // namespace

void EscapeTexPiece(std::string_view& input, TexText where, std::string& out) {
  const std::size_t start = out.size();
  std::size_t used = 0;
  for (; used < input.size(); ++used) {
    char c = input[used];
    if (out.size() - start >= TexPieceLength && !IsContinuationByte(c)) {
      if (where == TexText::Unwrapped || !IsBlank(c)) break;
      // Kept here before the "%": at the start of the next line TeX would drop it.
      out += ' ';
      ++used;
      break;
    }
    AppendEscaped(c, where, out);
  }
  input.remove_prefix(used);
  if (!input.empty()) out += '%';
}

}  // namespace unitdocs
