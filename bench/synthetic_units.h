#pragma once
// A synthetic set of Turbo Pascal units for the benchmarks: every kind of
// declaration the program documents, help comments with markup, include
// files and conditional sections, and object types whose ancestors lie in
// other units, so that a run over the set does the work a large library does.

#include <cstdint>
#include <string>
#include <vector>

namespace unitdocs::bench {

/// How a set's units read.
enum class SetStyle {
  Dense,     // declarations back to back, every line documented, no implementation
  CodeLike,  // as real libraries: comments and blank lines between declarations, few
             // per line, long USES lists, and an implementation three times the interface
};

/// How big a set to write.
struct SyntheticSetShape {
  int Units = 200;
  int LinesPerUnit = 2000;  // approximate lines of each unit, its include file counted
  SetStyle Style = SetStyle::Dense;
  std::string Prefix = "U";  // first letter(s) of every unit and file name, so that
                             // renamed copies of a set can share one directory
};

/// What was written.
struct SyntheticSet {
  std::string Directory;           // holds every file of the set
  std::vector<std::string> Units;  // paths of the .PAS files, in dependency order
  std::vector<std::string> Files;  // every file written, include files too
  std::uint64_t Bytes = 0;         // size of all files
  std::uint64_t Lines = 0;         // lines of all files
};

/// The text of unit number index (0-based) of a set of the given shape, and
/// the text of its include file (named by IncludeFileName).
void SyntheticUnitText(int index, const SyntheticSetShape& shape, std::string& unitText,
                       std::string& includeText);

/// The file name of unit index, such as "U0007.PAS" (prefix "U").
std::string UnitFileName(int index, const std::string& prefix = "U");
/// The file name of the include file of unit index, such as "u0007.inc".
std::string IncludeFileName(int index, const std::string& prefix = "U");

/// One unit of the given name whose interface declares count constants in
/// one scope, in ascending, descending or shuffled order of their names.
enum class NameOrder { Ascending, Descending, Shuffled };
std::string OneScopeUnitText(const std::string& unitName, int count, NameOrder order);

/// Writes width base units (B0000.PAS ...) and users units (W0000.PAS ...)
/// into directory; every user uses all base units and declares width
/// variables whose types and help links name the base units' declarations.
/// Files holds the users first, then the base units.
SyntheticSet WriteWideUsesSet(const std::string& directory, int width, int users);

/// Writes a set of the given shape into directory (which must exist).
SyntheticSet WriteSyntheticSet(const std::string& directory, const SyntheticSetShape& shape);

/// A fresh directory under the temporary directory (TMPDIR or /tmp), removed
/// with everything in it when the object is destroyed.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace unitdocs::bench
