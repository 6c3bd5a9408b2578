#pragma once
// A unit set that puts every byte value 0..255 into every place where source
// text reaches a help file, for the tests of every output format.
//
// Places: string constants, help comments (brace and "(*" comments), the
// unit's own help text, lines of a "#F" block (which keep their leading
// bytes) and of a "#M" block, "#T" topic names, "#X" names (declared ones,
// which become links, and undeclared ones, which stay text), links written
// "#name#" in help text, and long lines: an 80-byte help line and a 96-byte
// string constant, which escaping formats split into pieces.
//
// Bytes 10 and 13 end source lines and byte 26 ends the file, so they never
// reach a help file as text; every other byte appears in every place that
// can hold it. Where a place cannot hold a byte the set says so in
// ByteTorturePlace::Absent (a "}" ends a brace comment, a blank ends a name,
// a "." in a "#T" name would be read as a qualifier).
//
// Use from a test of any format (C++, with the test executables' include
// path holding tests/):
//
//   #include "support/byte_torture.h"
//   ByteTortureSet set = MakeByteTortureSet();
//   std::string unit = WriteByteTortureSet(set, dir);   // dir/BYTES.PAS
//   RunProgram(UNITDOCS_BINARY, {"/FT", "/T0", "/O" + dir + "/BYTES.TEX", unit});
//
// then read the help file back with the format's real reader (pdflatex for
// TeX, run once per /C code page; a browser for HTML) and, where a test wants
// to be exact, look for each place's bytes with set.Places. Run it once with
// /T0 too: tabs then reach the help file as tab bytes instead of blanks.
// Parser tests can feed set.Source to the scanner without touching the disk.
//
// The standalone program unitdocs_byte_torture (built with the tests) writes
// the same file into a directory named on its command line, for scripts.

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace unitdocs {

/// One place of the unit where source text reaches the help file.
struct ByteTorturePlace {
  std::string What;     // for messages: "string constant", "#T name", ...
  std::string Absent;   // the byte values this place cannot hold (besides 10, 13, 26)
  std::vector<std::string> Texts;  // the source text of each piece, as the help file should show it
};

struct ByteTortureSet {
  std::string UnitName = "Bytes";
  std::string FileName = "BYTES.PAS";
  std::string Source;  // the unit's text, lines ending in CR LF
  std::deque<ByteTorturePlace> Places;  // a deque: the builder keeps references to earlier places
  std::vector<std::string> TopicNames;  // the "#T" names, in declaration order
};

namespace byte_torture_detail {

inline bool IsLineOrFileEnd(unsigned c) { return c == 10 || c == 13 || c == 26; }

/// The byte values lo..hi that are no line or file end and not in absent.
inline std::string Bytes(unsigned lo, unsigned hi, std::string_view absent = {}) {
  std::string out;
  for (unsigned c = lo; c <= hi; ++c) {
    if (IsLineOrFileEnd(c) || absent.find(static_cast<char>(c)) != std::string_view::npos) continue;
    out += static_cast<char>(c);
  }
  return out;
}

/// Cuts text into pieces of at most n bytes.
inline std::vector<std::string> Pieces(const std::string& text, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); i += n) out.push_back(text.substr(i, n));
  return out;
}

inline std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

/// A comment holding text: braces unless text holds "}", else "(*" "*)".
inline std::string Comment(std::string_view text) {
  if (text.find('}') == std::string_view::npos) return "{" + std::string(text) + "}";
  return "(*" + std::string(text) + "*)";
}

inline std::string Number(int n) {
  char digits[12];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return digits;
}

}  // namespace byte_torture_detail

/// The unit set, built in memory.
inline ByteTortureSet MakeByteTortureSet() {
  using namespace byte_torture_detail;
  ByteTortureSet set;
  std::string& src = set.Source;
  auto line = [&src](std::string_view text) {
    src += text;
    src += "\r\n";
  };
  auto place = [&set](std::string what, std::string absent) -> ByteTorturePlace& {
    set.Places.push_back({std::move(what), std::move(absent), {}});
    return set.Places.back();
  };
  const std::string all = Bytes(0, 255);
  // Rows of 32 byte values; a help line starts with a letter, since leading
  // blanks and control bytes of a help line are dropped outside "#F" blocks.
  const std::vector<std::string> rows = Pieces(all, 32);

  line("unit Bytes;");
  {
    ByteTorturePlace& p = place("unit help text", "");
    for (const std::string& row : rows) {
      p.Texts.push_back("u" + row);
      line(Comment(p.Texts.back()));
    }
  }
  line("interface");
  line("const");

  {
    ByteTorturePlace& strings = place("string constant", "");
    ByteTorturePlace& help = place("help comment", "");
    for (std::size_t r = 0; r < rows.size(); ++r) {
      strings.Texts.push_back(Quoted(rows[r]));
      line("  S" + Number(static_cast<int>(r)) + " = " + strings.Texts.back() + ";");
      // A full stop at the end keeps a one-line help text as it is.
      help.Texts.push_back("h" + rows[r] + ".");
      line("  " + Comment(help.Texts.back()));
    }
  }

  {
    // Long lines: the string keeps all its 96 bytes, the help line is cut
    // to the 80 a help line holds. Both mix the bytes escaping formats
    // rewrite with control bytes and bytes from 128 up.
    const std::string mix = std::string("\\{}$&#^_%~<>\"'") + Bytes(0, 31) + Bytes(127, 191);
    ByteTorturePlace& longString = place("long string constant", "");
    longString.Texts.push_back(Quoted((mix + mix).substr(0, 96)));
    line("  SLong = " + longString.Texts.back() + ";");
    ByteTorturePlace& longHelp = place("long help line", "");
    longHelp.Texts.push_back("l" + mix.substr(0, 79));
    line("  " + Comment(longHelp.Texts.back() + "beyond eighty"));
    line("  {A second line.}");
  }

  {
    // Lines of a "#F" block keep their leading bytes, so a row starts the
    // line right after the comment's opening.
    line("  SFixed = 1;");
    line("  {#F}");
    ByteTorturePlace& fixed = place("#F line", "");
    for (const std::string& row : rows) {
      fixed.Texts.push_back(row);
      line("  " + Comment(row));
    }
    line("  {#F}");
    line("  SMarked = 2;");
    line("  {#M}");
    ByteTorturePlace& marked = place("#M line", "");
    for (const std::string& row : rows) {
      marked.Texts.push_back("m" + row);
      line("  " + Comment(marked.Texts.back()));
    }
    line("  {#M}");
  }

  {
    // "#T" names: a blank ends the name, "}" the comment, and a "." would
    // make the name a qualified one that pass 2 looks up in another scope.
    ByteTorturePlace& names = place("#T name", " }.");
    const std::string nameBytes = Bytes(0, 255, " }.");
    int n = 0;
    for (const std::string& piece : Pieces(nameBytes, 16)) {
      std::string name = "T" + Number(++n) + piece + "z";
      names.Texts.push_back(name);
      set.TopicNames.push_back(name);
      line("  {#T " + name + " Topic " + Number(n) + ".}");
    }
  }

  {
    line("  SSeeAlso = 3;");
    line("  {Names in See also lists and links in help text.}");
    // Undeclared names stay plain text in the list.
    ByteTorturePlace& undeclared = place("#X name", " }");
    int n = 0;
    std::vector<std::string> names;
    for (const std::string& piece : Pieces(Bytes(0, 255, " }"), 16)) names.push_back("X" + Number(++n) + piece);
    for (std::size_t i = 0; i < names.size(); i += 3) {
      std::string list = "{#X";
      for (std::size_t j = i; j < names.size() && j < i + 3; ++j) {
        list += ' ';
        list += names[j];
        undeclared.Texts.push_back(names[j]);
      }
      line("  " + list + "}");
    }
    // The "#T" names, declared, become links.
    ByteTorturePlace& linked = place("#X link to a #T name", " }.");
    for (std::size_t i = 0; i < set.TopicNames.size(); i += 3) {
      std::string list = "{#X";
      for (std::size_t j = i; j < set.TopicNames.size() && j < i + 3; ++j) {
        list += ' ';
        list += set.TopicNames[j];
        linked.Texts.push_back(set.TopicNames[j]);
      }
      line("  " + list + "}");
    }
    // "#name#" in help text: a link when the name is declared.
    ByteTorturePlace& inText = place("#name# link in help text", " }.#");
    for (const std::string& name : set.TopicNames) {
      if (name.find('#') != std::string::npos) continue;
      inText.Texts.push_back(name);
      line("  {k#" + name + "#k}");
    }
  }

  line("implementation");
  line("end.");
  return set;
}

/// Writes the unit of set into the existing directory dir; returns its
/// path, or an empty string when the file could not be written.
inline std::string WriteByteTortureSet(const ByteTortureSet& set, const std::string& dir) {
  std::string path = dir + "/" + set.FileName;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  bool written = std::fwrite(set.Source.data(), 1, set.Source.size(), f) == set.Source.size();
  if (std::fclose(f) != 0 || !written) return {};
  return path;
}

}  // namespace unitdocs
