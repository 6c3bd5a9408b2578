#include "writers/tex/tex_escape.h"

namespace unitdocs {

void EscapeTexPiece(std::string_view& input, bool blanksAsSpaces, std::string& out) {
  const std::size_t start = out.size();
  std::size_t used = 0;
  for (; used < input.size() && out.size() - start < TexPieceLength; ++used) {
    char c = input[used];
    switch (c) {
      case ' ':
        if (blanksAsSpaces) {
          out += "{\\fs}";
        } else {
          out += ' ';
        }
        break;
      case '"': out += "$''$"; break;
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}':
        out += "\\protect\\";
        out += c;
        break;
      case '\'': out += "$'$"; break;
      case '<':
      case '>':
      case '|':
        out += '$';
        out += c;
        out += '$';
        break;
      case '\\': out += "$\\setminus$"; break;
      case '^': out += "{\\hatsymb}"; break;
      case '~': out += "$\\sim$"; break;
      default: out += c;
    }
  }
  input.remove_prefix(used);
  if (!input.empty()) out += '%';
}

}  // namespace unitdocs
