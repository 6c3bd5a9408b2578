#pragma once
// Run settings: made by the command line, read by the driver, the scanner and
// the parser. One object per run, owned by the run and passed by reference.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace unitdocs {

enum OutputFormatCode : std::uint8_t {
  FormatTxt = 0,  // LEAFCOMP .TXT
  FormatTph = 1,  // Borland .TPH
  FormatTex = 2,  // TeX .TEX
  FormatHdf = 3,  // HELPC .HDF
  FormatHtml = 4, // one HTML page
};

struct RunSettings {
  std::uint8_t OutputFormat = FormatTph;
  std::string OutputExtension = "TPH";
  std::string OutputFileName;  // upper-cased as shown to the user
  std::string OutputHostPath;  // the /O name as typed: where the file is created
  bool SortSeeAlso = true;
  bool LinkBufferOnDisk = false;
  std::int16_t TabSize = 8;
  bool ExpandTabs = true;
  std::string UnitSearchList = ".";
  bool FileArguments = false;  // a file specification was given, matching or not
  std::vector<std::string> CommandLineSymbols;
  std::vector<std::string> IncludeDirArgs;
  std::vector<std::string> CommandLineSwitches;
  CodePageCode SourceCodePage = CodePage437;  // /C: what the TeX and HTML writers convert from
};

}  // namespace unitdocs
