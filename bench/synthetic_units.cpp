/*
 * Generates the Pascal sources that the benchmarks run on, and the scratch directories that hold
 * them. WriteSyntheticSet asks SyntheticUnitText for one index at a time, which picks the dense or
 * the code-like layout. Both layouts push their lines through Template into two strings, the unit
 * and its include file, and WriteSetFile stores each string and adds it to the set's file list and
 * totals. Unit text depends on nothing but the index and the shape, so a set can be written again
 * with the same bytes. OneScopeUnitText and WriteWideUsesSet build their text directly, without
 * Template, for one huge scope and for very long uses lists.
 */
#include "synthetic_units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>
#include <stdexcept>
#include <utility>

namespace unitdocs::bench {

namespace {

// Expands a line template: @U is the unit's number, @G the group's, @A the
// ancestor's "unit_group" suffix, @P the set's name prefix.
class Template {
 public:
  // Keeps a reference to out and appends to it, so the string must outlive the Template and text
  // already in it stays. The number is padded to four digits: unit 12 expands @U to 0012. @G and
  // @A expand to nothing until Group and Ancestor have been called.
  Template(std::string& out, int unit, std::string prefix = "U") : out_(out), prefix_(std::move(prefix)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d", unit);
    unit_ = buffer;
  }
  void Group(int group) { group_ = std::to_string(group); }
  void Ancestor(const std::string& suffix) { ancestor_ = suffix; }

  /// Appends text with its placeholders replaced, and a CR LF.
  void Line(const char* text) {
    for (const char* p = text; *p; ++p) {
      // An @ before another character, or at the end of the text, is copied as it stands. In the
      // cases below, ++p steps over the letter and continue goes on with the outer loop, so
      // neither character of a placeholder reaches the output.
      if (*p == '@' && p[1]) {
        switch (p[1]) {
          case 'U': out_ += unit_; ++p; continue;
          case 'G': out_ += group_; ++p; continue;
          case 'A': out_ += ancestor_; ++p; continue;
          case 'P': out_ += prefix_; ++p; continue;
          default: break;
        }
      }
      out_ += *p;
    }
    out_ += "\r\n";
    ++lines_;
  }
  // Counts calls of Line, not line ends: a text with a CR LF inside it, such as the USES list of a
  // code-like unit, counts as one.
  int Lines() const { return lines_; }

 private:
  std::string& out_;
  std::string prefix_;
  std::string unit_;
  std::string group_;
  std::string ancestor_;
  int lines_ = 0;
};

// Gives 0007_2 for unit 7, group 2. That is the form @U_@G expands to, so a name built here
// matches one declared through a template line.
std::string Suffix(int unit, int group) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d_%d", unit, group);
  return buffer;
}

// One group of declarations: about 60 lines of every kind the parser knows.
void WriteGroup(Template& t, int unit, int group) {
  t.Group(group);
  t.Line("");
  t.Line("{ ---- Group @G of unit @P@U ---- }");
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
    // Unit 7, group 2 derives from TShape0006_2, and unit 5, group 2 from TShape0005_0; unit 5,
    // group 0 has no ancestor. Taking unit - 1 cannot go below zero, because unit 0 is a multiple
    // of five. Both branches write exactly one line, which keeps the length of a group the same
    // for every unit.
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
  // Nothing in the generated text defines BENCHDEBUG, so a reader of the unit has a conditional
  // section to decide in each group.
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

// The part before .PAS is the name the unit declares through @P@U, so a name in a uses clause
// leads to its file: index 3 with prefix A gives A0003.PAS.
std::string UnitFileName(int index, const std::string& prefix) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d.PAS", index);
  return prefix + buffer;
}

std::string IncludeFileName(int index, const std::string& prefix) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d.inc", index);
  std::string name = prefix + buffer;
  // Lowers the prefix as well as the rest. The cast to unsigned char is needed because tolower is
  // undefined for negative values other than EOF.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

namespace {

// Splits LinesPerUnit between the two files. With 2,000 lines, the include file takes 200 and
// leaves 1,800; after the 10 lines written before the groups and 3 reserved for the end, 1,787
// remain, enough for 27 groups of 65 lines.
void DenseUnitText(int index, const SyntheticSetShape& shape, std::string& unitText, std::string& includeText) {
  // The include file: a block of constants, a tenth of the unit.
  Template inc(includeText, index, shape.Prefix);
  inc.Line("{ Constants of unit @P@U, kept apart from the unit. }");
  inc.Line("const");
  // Each step adds two lines to the two above, so the loop may pass an odd limit by one. When
  // LinesPerUnit / 10 is 2 or less, no constant is written.
  for (int k = 0; inc.Lines() < shape.LinesPerUnit / 10; ++k) {
    // The decimal digits of 1000 + k are placed after a $, so Pascal reads them as hexadecimal: k
    // = 10 gives $1010. The values still differ from one constant to the next.
    std::string line = "  Code" + Suffix(index, k) + " = $" + std::to_string(1000 + k) + ";";
    inc.Line(line.c_str());
    inc.Line("    { A code of the device table. }");
  }

  Template t(unitText, index, shape.Prefix);
  t.Line("unit @P@U;");
  t.Line("{ Unit @P@U: shapes and items of a synthetic library.");
  t.Line("  Every group declares constants, types, records with variants,");
  t.Line("  objects whose ancestors may lie in the unit before, and routines. }");
  t.Line("{$IFDEF BENCHDEBUG}");
  t.Line("{$D+,L+}");
  t.Line("{$ENDIF}");
  t.Line("interface");
  if (index > 0) {
    std::string uses = "uses";
    // Names up to three units before this one, nearest first, which brings the ancestors from the
    // unit before into scope. Unit 10 uses 0009, 0008 and 0007. Unit 2 has just 0001 and 0000, so
    // the semicolon must also be placed at k == 0.
    for (int k = index - 1; k >= 0 && k >= index - 3; --k) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d", k);
      uses += " " + shape.Prefix + name;
      uses += (k == 0 || k == index - 3) ? ";" : ",";
    }
    t.Line(uses.c_str());
  }
  std::string include = "{$I " + IncludeFileName(index, shape.Prefix) + "}";
  t.Line(include.c_str());
  int budget = shape.LinesPerUnit - inc.Lines();
  // Every unit has the same number of groups, so that each object type finds
  // its ancestor in the unit before.
  std::string scratch;
  // Writes one group into a string that is then dropped, just to count its lines. The count
  // follows the templates by itself when lines are added to WriteGroup.
  Template probe(scratch, index, shape.Prefix);
  WriteGroup(probe, 1, 1);
  const int groupLines = probe.Lines();
  // t.Lines() has to be read here, after the heading and before the first group. The 3 stands for
  // the closing lines below. At least one group is written, so a very small LinesPerUnit is
  // exceeded.
  const int groups = std::max(1, (budget - t.Lines() - 3) / groupLines);
  for (int group = 0; group < groups; ++group) WriteGroup(t, index, group);
  t.Line("");
  t.Line("implementation");
  t.Line("end.");
}

// The interface part of one group of a code-like unit: one declaration a
// line, a comment above most of them, blank lines between.
void CodeLikeInterfaceGroup(Template& t, int unit, int group) {
  t.Group(group);
  t.Line("");
  t.Line("const");
  t.Line("  { The largest number of windows a desktop holds. }");
  t.Line("  MaxWindows@U_@G = 16;");
  t.Line("");
  t.Line("  { Colours of a window frame: passive, active and dragging. }");
  t.Line("  FramePassive@U_@G = $07;");
  t.Line("  FrameActive@U_@G  = $0F;");
  t.Line("  FrameDragging@U_@G = $0A;");
  t.Line("");
  t.Line("  DefaultTitle@U_@G: string[16] = 'Untitled';");
  t.Line("");
  t.Line("type");
  t.Line("  { A point of the screen, in character cells. }");
  t.Line("  TPoint@U_@G = record");
  t.Line("    X, Y: Integer;");
  t.Line("  end;");
  t.Line("");
  t.Line("  PWindow@U_@G = ^TWindow@U_@G;");
  t.Line("");
  t.Line("  { A framed window that draws its contents itself.");
  t.Line("    Descendants override #Draw# and call the inherited one first. }");
  // Hierarchies five units deep, as in real libraries.
  if (unit % 5 == 0) {
    t.Line("  TWindow@U_@G = object");
  } else {
    // Here each group has its own chain, without the link to group 0 that dense units have:
    // TWindow0007_1 derives from TWindow0006_1, and so on back to TWindow0005_1, which has no
    // ancestor.
    t.Ancestor(Suffix(unit - 1, group));
    t.Line("  TWindow@U_@G = object(TWindow@A)");
  }
  t.Line("    Origin: TPoint@U_@G;     { top left corner }");
  t.Line("    Size: TPoint@U_@G;");
  t.Line("    Title: PString;");
  t.Line("    Flags: Word;");
  t.Line("    constructor Init(var Bounds: TRect; ATitle: string);");
  t.Line("    destructor Done; virtual;");
  t.Line("    procedure Draw; virtual;");
  t.Line("    function GetColor(Index: Word): Byte; virtual;");
  t.Line("    procedure SetTitle(const ATitle: string);");
  t.Line("  end;");
  t.Line("");
  t.Line("var");
  t.Line("  { The window that has the focus, or nil. }");
  t.Line("  Focused@U_@G: PWindow@U_@G;");
  t.Line("  WindowCount@U_@G: Integer;");
  t.Line("");
  t.Line("{ Moves the cursor to X, Y of the focused window. }");
  t.Line("procedure GotoCell@U_@G(X, Y: Integer);");
  t.Line("");
  t.Line("{ The length of S without its trailing blanks. }");
  t.Line("function TrimmedLength@U_@G(const S: string): Integer;");
  t.Line("");
  t.Line("procedure ClearAll@U_@G;");
}

// The bodies that implement one group: what the program skips.
void CodeLikeImplementationGroup(Template& t, int group) {
  t.Group(group);
  static const char* const kBodies[] = {
      "constructor TWindow@U_@G.Init(var Bounds: TRect; ATitle: string);",
      "destructor TWindow@U_@G.Done;",
      "procedure TWindow@U_@G.Draw;",
      "function TWindow@U_@G.GetColor(Index: Word): Byte;",
      "procedure TWindow@U_@G.SetTitle(const ATitle: string);",
      "procedure GotoCell@U_@G(X, Y: Integer);",
      "function TrimmedLength@U_@G(const S: string): Integer;",
      "procedure ClearAll@U_@G;",
  };
  // The headings repeat the methods and routines that CodeLikeInterfaceGroup declares, and the
  // bodies use its MaxWindows constant. A routine added or renamed there needs the same change in
  // this list for the unit to stay complete.
  for (const char* heading : kBodies) {
    t.Line("");
    t.Line("{ ------------------------------------------------------------ }");
    t.Line("");
    t.Line(heading);
    t.Line("var");
    t.Line("  I, Count: Integer;");
    t.Line("  Buffer: array[0..255] of Char;");
    t.Line("begin");
    t.Line("  Count := 0;");
    t.Line("  { walk the table from the end, as the list is kept in reverse }");
    t.Line("  for I := MaxWindows@U_@G downto 1 do");
    t.Line("  begin");
    t.Line("    if (I mod 2 = 0) and (Count < 10) then Inc(Count)");
    t.Line("    else Buffer[I] := ' ';");
    t.Line("    (* a comment in the other style: {nested} is plain text *)");
    t.Line("  end;");
    t.Line("  if Count > 0 then");
    t.Line("    WriteLn('Count: ', Count, ' of ', MaxWindows@U_@G);");
    t.Line("end;");
  }
}

// LinesPerUnit sets nothing but the number of groups here; the include file has a fixed length and
// is not taken off the budget. The resulting size is therefore approximate.
void CodeLikeUnitText(int index, const SyntheticSetShape& shape, std::string& unitText,
                      std::string& includeText) {
  Template inc(includeText, index, shape.Prefix);
  inc.Line("{ Key codes of unit @P@U. }");
  inc.Line("");
  inc.Line("const");
  for (int k = 0; k < 12; ++k) {
    std::string line = "  kb" + Suffix(index, k) + " = $" + std::to_string(3000 + k) + ";";
    inc.Line(line.c_str());
  }

  Template t(unitText, index, shape.Prefix);
  t.Line("{*******************************************************}");
  t.Line("{                                                       }");
  t.Line("{       Unit @P@U of a generated library                  }");
  t.Line("{       Windows, points and screen cells                  }");
  t.Line("{                                                       }");
  t.Line("{*******************************************************}");
  t.Line("");
  t.Line("unit @P@U;");
  t.Line("");
  t.Line("{$O+,F+}");
  t.Line("{$IFDEF DEBUG}");
  t.Line("{$D+,L+}");
  t.Line("{$ENDIF}");
  t.Line("");
  t.Line("interface");
  t.Line("");
  // A long USES list: library units that are not in the set, then up to
  // twelve units before this one, five to a line.
  std::string uses = "uses\r\n  Dos, Objects, Drivers, Memory";
  // n counts the names written and k the unit numbers going down. Unit 13 names 0012 to 0001, with
  // line breaks at n = 0, 5 and 10, giving lines of five, five and two names. Unit 0 gets the
  // library units alone.
  for (int k = index - 1, n = 0; k >= 0 && n < 12; --k, ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", k);
    uses += n % 5 == 0 ? ",\r\n  " : ", ";
    uses += shape.Prefix + name;
  }
  uses += ";";
  t.Line(uses.c_str());
  t.Line("");
  // Written in capitals, as DOS sources often are, while the file's name is
  // in lower case: the lookup without regard to case finds it.
  std::string include = "{$I " + IncludeFileName(index, shape.Prefix) + "}";
  for (char& c : include) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  t.Line(include.c_str());

  // A group is about 50 interface lines and 170 of implementation.
  const int groups = std::max(1, shape.LinesPerUnit / 220);
  // A LinesPerUnit of 700 gives 3 groups, and values below 440 give one. All interface groups must
  // come before the implementation groups, since a unit has one section of each.
  for (int group = 0; group < groups; ++group) CodeLikeInterfaceGroup(t, index, group);
  t.Line("");
  t.Line("implementation");
  t.Line("");
  t.Line("uses Strings;");
  for (int group = 0; group < groups; ++group) CodeLikeImplementationGroup(t, group);
  t.Line("");
  t.Line("begin");
  // Refers to group 0, which exists because at least one group is written.
  t.Line("  WindowCount@U_0 := 0;");
  t.Line("end.");
}

// Writes one file of a set into its directory and counts it; returns its path.
std::string WriteSetFile(SyntheticSet& set, const std::string& name, const std::string& text) {
  std::string path = set.Directory + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A stream that failed to open stays failed through the write, so this one check covers both.
  // The file is listed and counted after it, which keeps a failed file out of the totals.
  if (!out) throw std::runtime_error("cannot write " + path);
  set.Files.push_back(path);
  set.Bytes += text.size();
  // Adds one for each line feed, so lines joined inside one Template::Line call are counted
  // separately here.
  for (char c : text) set.Lines += c == '\n';
  return path;
}

}  // namespace

void SyntheticUnitText(int index, const SyntheticSetShape& shape, std::string& unitText,
                       std::string& includeText) {
  // The layouts append, so both strings are emptied first; this lets a caller pass the same two
  // strings for unit after unit.
  unitText.clear();
  includeText.clear();
  if (shape.Style == SetStyle::CodeLike) {
    CodeLikeUnitText(index, shape, unitText, includeText);
  } else {
    DenseUnitText(index, shape, unitText, includeText);
  }
}

// The directory must exist already. Files holds each unit followed by its include file, while
// Units holds the units alone. Sets with different prefixes can share a directory, as the prefix
// is part of the file and unit names, though the identifiers declared inside are the same in each.
// An exception from a failed write leaves the earlier files in place.
SyntheticSet WriteSyntheticSet(const std::string& directory, const SyntheticSetShape& shape) {
  SyntheticSet set;
  set.Directory = directory;
  std::string unitText;
  std::string includeText;
  for (int i = 0; i < shape.Units; ++i) {
    SyntheticUnitText(i, shape, unitText, includeText);
    set.Units.push_back(WriteSetFile(set, UnitFileName(i, shape.Prefix), unitText));
    WriteSetFile(set, IncludeFileName(i, shape.Prefix), includeText);
  }
  return set;
}

ScratchDirectory::ScratchDirectory() {
  // An empty TMPDIR counts as unset; otherwise the directory would be made at the root of the file
  // system.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/unitdocs-bench-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards. If it
  // fails, the constructor throws and the destructor does not run.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The overload with an error code reports a failed removal instead of throwing, since an
  // exception leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string OneScopeUnitText(const std::string& unitName, int count, NameOrder order) {
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i;
  if (order == NameOrder::Descending) std::reverse(numbers.begin(), numbers.end());
  // The fixed seed gives the same order in each run, so timings of shuffled input can be compared.
  // Ascending order needs no step, because the numbers were filled in that way.
  if (order == NameOrder::Shuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(12345));
  std::string text = "unit " + unitName + ";\r\ninterface\r\nconst\r\n";
  char line[64];
  for (int n : numbers) {
    // Seven digits with leading zeros make the alphabetical order of the names equal to their
    // numeric order for counts up to 10,000,000. The names are distinct, while the values repeat
    // after 1,000: C0001234 is 234.
    std::snprintf(line, sizeof line, "  C%07d = %d;\r\n", n, n % 1000);
    text += line;
  }
  text += "implementation\r\nend.\r\n";
  return text;
}

// Writes users units named W, each using all width units named B. Units lists the W units alone,
// while Files has both kinds, so a run can be given the W files and reach the others through uses.
// No include files are made.
SyntheticSet WriteWideUsesSet(const std::string& directory, int width, int users) {
  SyntheticSet set;
  set.Directory = directory;
  char buffer[128];
  std::string text;
  for (int u = 0; u < users; ++u) {
    std::snprintf(buffer, sizeof buffer, "unit W%04d;\r\ninterface\r\nuses", u);
    text = buffer;
    for (int b = 0; b < width; ++b) {
      // The comma goes before each name but the first, and a new line starts at each eighth name,
      // so the list needs no special case for its last entry.
      std::snprintf(buffer, sizeof buffer, "%s%sB%04d", b == 0 ? "" : ",", b % 8 == 0 ? "\r\n  " : " ", b);
      text += buffer;
    }
    text += ";\r\nvar\r\n";
    for (int b = 0; b < width; ++b) {
      // Variable b has type TBase b, and its comment links to two other bases. With width 100, b =
      // 15 refers to TBase0005 (105 mod 100) and Count0095 (195 mod 100). For widths such as 100
      // and 1,000, which share no factor with 7 or 13, each base is linked exactly once per unit
      // in both ways.
      std::snprintf(buffer, sizeof buffer, "  V%04d_%04d: TBase%04d;  { Also see #TBase%04d# and #Count%04d#. }\r\n", u,
                    b, b, (b * 7) % width, (b * 13) % width);
      text += buffer;
    }
    text += "implementation\r\nend.\r\n";
    set.Units.push_back(WriteSetFile(set, UnitFileName(u, "W"), text));
  }
  for (int b = 0; b < width; ++b) {
    // The text takes 104 characters with four-digit numbers and so fits the buffer of 128. A
    // longer text needs a larger buffer, because snprintf cuts off what does not fit.
    std::snprintf(buffer, sizeof buffer,
                  "unit B%04d;\r\ninterface\r\ntype\r\n  TBase%04d = Integer;\r\nvar\r\n  Count%04d: Integer;\r\n"
                  "implementation\r\nend.\r\n",
                  b, b, b);
    WriteSetFile(set, UnitFileName(b, "B"), buffer);
  }
  return set;
}

}  // namespace unitdocs::bench
