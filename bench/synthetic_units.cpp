#include "synthetic_units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace unitdocs::bench {

namespace {

// Expands a line template: @U is the unit's number, @G the group's, @A the
// ancestor's "unit_group" suffix, @N the group number as written in text.
class Template {
 public:
  Template(std::string& out, int unit) : out_(out) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d", unit);
    unit_ = buffer;
  }
  void Group(int group) { group_ = std::to_string(group); }
  void Ancestor(const std::string& suffix) { ancestor_ = suffix; }

  /// Appends text with its placeholders replaced, and a CR LF.
  void Line(const char* text) {
    for (const char* p = text; *p; ++p) {
      if (*p == '@' && p[1]) {
        switch (p[1]) {
          case 'U': out_ += unit_; ++p; continue;
          case 'G': out_ += group_; ++p; continue;
          case 'A': out_ += ancestor_; ++p; continue;
          default: break;
        }
      }
      out_ += *p;
    }
    out_ += "\r\n";
    ++lines_;
  }
  int Lines() const { return lines_; }

 private:
  std::string& out_;
  std::string unit_;
  std::string group_;
  std::string ancestor_;
  int lines_ = 0;
};

std::string Suffix(int unit, int group) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d_%d", unit, group);
  return buffer;
}

// One group of declarations: about 60 lines of every kind the parser knows.
void WriteGroup(Template& t, int unit, int group) {
  t.Group(group);
  t.Line("");
  t.Line("{ ---- Group @G of unit U@U ---- }");
  t.Line("");
  t.Line("const");
  t.Line("  Max@U_@G = 100;  { The largest number of items in group @G. }");
  t.Line("  Min@U_@G = -Max@U_@G div 2;");
  t.Line("  Title@U_@G: string[20] = 'Group @G';");
  t.Line("    { The title shown above the #TItem@U_@G# table. }");
  t.Line("  Origin@U_@G: array[1..2] of Integer = (0, 1);");
  t.Line("");
  t.Line("type");
  t.Line("  TKind@U_@G = (kNone@U_@G, kFirst@U_@G, kSecond@U_@G, kThird@U_@G);");
  t.Line("    { The kinds of item in group @G. }");
  t.Line("  TRange@U_@G = 1..Max@U_@G;");
  t.Line("  PItem@U_@G = ^TItem@U_@G;");
  t.Line("  TItem@U_@G = record");
  t.Line("    Id: Word;            { Unique number of the item. }");
  t.Line("    Next: PItem@U_@G;     { The following item, or nil. }");
  t.Line("    case Kind: TKind@U_@G of");
  t.Line("      kNone@U_@G: ();");
  t.Line("      kFirst@U_@G: (Count: Integer; Total: Longint);");
  t.Line("      kSecond@U_@G, kThird@U_@G: (Name: string[32]; Flags: set of 0..15);");
  t.Line("  end;");
  t.Line("  { An item of group @G; its variant part depends on #TKind@U_@G#.");
  t.Line("    Items are chained through #Next#. }");
  t.Line("  {#X TKind@U_@G Reset@U_@G Find@U_@G}");
  t.Line("  PShape@U_@G = ^TShape@U_@G;");
  // Hierarchies stay shallow, as in real libraries: every fifth unit starts
  // new ones, whose first object is the ancestor of the unit's others; the
  // four units after it derive from the unit before.
  if (unit % 5 == 0 && group == 0) {
    t.Line("  TShape@U_@G = object");
  } else {
    t.Ancestor(unit % 5 != 0 ? Suffix(unit - 1, group) : Suffix(unit, 0));
    t.Line("  TShape@U_@G = object(TShape@A)");
  }
  t.Line("    Width, Height: Integer;  { Size in pixels. }");
  t.Line("    Items: PItem@U_@G;");
  t.Line("    constructor Init(AWidth, AHeight: Integer);");
  t.Line("      { Makes a shape of the given size. }");
  t.Line("    destructor Done; virtual;");
  t.Line("    procedure Draw(X, Y: Integer); virtual;");
  t.Line("      { Draws the shape with its top left corner at X, Y: }");
  t.Line("      {#F}");
  t.Line("      {    Shape.Draw(10, 20);}");
  t.Line("      {#F}");
  t.Line("      { See also #TShape@U_@G.Area#. }");
  t.Line("    function Area: Longint; virtual;");
  t.Line("      { The area in square pixels. }");
  t.Line("    procedure Move(DX, DY: Integer);");
  t.Line("  end;");
  t.Line("  { A shape of group @G, drawn from its #Items#. }");
  t.Line("");
  t.Line("var");
  t.Line("  Default@U_@G: TShape@U_@G;  { The shape used when none is given. }");
  t.Line("  Count@U_@G, Limit@U_@G: Integer;");
  t.Line("  Table@U_@G: array[TRange@U_@G] of PItem@U_@G;");
  t.Line("");
  t.Line("procedure Reset@U_@G(var Item: TItem@U_@G; Kind: TKind@U_@G);");
  t.Line("  { Resets the item to an empty item of the given kind.");
  t.Line("    Its #Next# link is kept. }");
  t.Line("  {#X Find@U_@G TItem@U_@G}");
  t.Line("function Find@U_@G(const Name: string; Start: PItem@U_@G): PItem@U_@G;");
  t.Line("  { The item called Name from Start on, or nil }");
  t.Line("{$IFDEF BENCHDEBUG}");
  t.Line("procedure Dump@U_@G(const Item: TItem@U_@G);");
  t.Line("{$ELSE}");
  t.Line("procedure Check@U_@G(const Item: TItem@U_@G; Strict: Boolean);");
  t.Line("  { Ends the program when the item is damaged }");
  t.Line("{$ENDIF}");
  t.Line("function Sum@U_@G(A, B: Integer; var Total: Longint): Boolean; far;");
  t.Line("{#T Notes@U_@G Notes on group @G}");
  t.Line("{ Groups are numbered from 0; #Max@U_@G# bounds every table. }");
}

}  // namespace

std::string UnitFileName(int index) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "U%04d.PAS", index);
  return buffer;
}

std::string IncludeFileName(int index) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "u%04d.inc", index);
  return buffer;
}

void SyntheticUnitText(int index, const SyntheticSetShape& shape, std::string& unitText,
                       std::string& includeText) {
  unitText.clear();
  includeText.clear();

  // The include file: a block of constants, a tenth of the unit.
  Template inc(includeText, index);
  inc.Line("{ Constants of unit U@U, kept apart from the unit. }");
  inc.Line("const");
  for (int k = 0; inc.Lines() < shape.LinesPerUnit / 10; ++k) {
    std::string line = "  Code" + Suffix(index, k) + " = $" + std::to_string(1000 + k) + ";";
    inc.Line(line.c_str());
    inc.Line("    { A code of the device table. }");
  }

  Template t(unitText, index);
  t.Line("unit U@U;");
  t.Line("{ Unit U@U: shapes and items of a synthetic library.");
  t.Line("  Every group declares constants, types, records with variants,");
  t.Line("  objects whose ancestors may lie in the unit before, and routines. }");
  t.Line("{$IFDEF BENCHDEBUG}");
  t.Line("{$D+,L+}");
  t.Line("{$ENDIF}");
  t.Line("interface");
  if (index > 0) {
    std::string uses = "uses";
    for (int k = index - 1; k >= 0 && k >= index - 3; --k) {
      char name[16];
      std::snprintf(name, sizeof name, " U%04d", k);
      uses += name;
      uses += (k == 0 || k == index - 3) ? ";" : ",";
    }
    t.Line(uses.c_str());
  }
  std::string include = "{$I " + IncludeFileName(index) + "}";
  t.Line(include.c_str());
  int budget = shape.LinesPerUnit - inc.Lines();
  // Every unit has the same number of groups, so that each object type finds
  // its ancestor in the unit before.
  std::string scratch;
  Template probe(scratch, index);
  WriteGroup(probe, 1, 1);
  const int groupLines = probe.Lines();
  const int groups = std::max(1, (budget - t.Lines() - 3) / groupLines);
  for (int group = 0; group < groups; ++group) WriteGroup(t, index, group);
  t.Line("");
  t.Line("implementation");
  t.Line("end.");
}

SyntheticSet WriteSyntheticSet(const std::string& directory, const SyntheticSetShape& shape) {
  SyntheticSet set;
  set.Directory = directory;
  std::string unitText;
  std::string includeText;
  auto write = [&](const std::string& name, const std::string& text) {
    std::string path = directory + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    set.Files.push_back(path);
    set.Bytes += text.size();
    for (char c : text) set.Lines += c == '\n';
    return path;
  };
  for (int i = 0; i < shape.Units; ++i) {
    SyntheticUnitText(i, shape, unitText, includeText);
    set.Units.push_back(write(UnitFileName(i), unitText));
    write(IncludeFileName(i), includeText);
  }
  return set;
}

ScratchDirectory::ScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/unitdocs-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace unitdocs::bench
