// Feeds arbitrary bytes through a whole run, the way a user's unit set would
// be fed: a unit, an include file it may read, and a unit it may use. Every
// input must either be documented or end with one of the program's own error
// reports (exit code 0 or 1); any other exit code, an escaping exception, a
// sanitizer report or a hang is a fault.
//
// Input layout: byte 0 chooses the options, the rest is split at bytes 0x01
// into the main unit, the include file and the used unit.
//   bits 0-1  output format (/FP, /FH, /FT, /FB)
//   bit 2     /L   bit 3 /S   bit 4 /DFUZZ   bit 5 /$N+
//   bit 6     the used unit lies in a directory given with /U instead of on
//             the command line
//   bit 7     a second options byte follows: bits 0-4 a tab size for /T,
//             bits 5-6 the temporary storage (as on a host with EMS and XMS,
//             with neither, with a little of each, with memory streams
//             limited too), so that every spill path runs; bit 7 the HTML
//             format (/FW) in place of the one bits 0-1 chose

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/main_sequence.h"
#include "util/run_end.h"

namespace fs = std::filesystem;

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The position just after the first occurrence of word (any case), or npos.
std::size_t FindWord(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && Upper(text[i + k]) == word[k]) ++k;
    if (k == word.size() && (i == 0 || !IsNameChar(text[i - 1]))) return i + word.size();
  }
  return std::string_view::npos;
}

// The unit name of a source's heading, as a DOS file base name; fallback
// when the heading gives none.
std::string UnitFileBase(std::string_view text, std::string fallback) {
  std::size_t at = FindWord(text, "UNIT");
  if (at == std::string_view::npos) return fallback;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  std::string name;
  while (at < text.size() && IsNameChar(text[at]) && name.size() < 8) name += Upper(text[at++]);
  if (name.empty() || !(name[0] < '0' || name[0] > '9')) return fallback;
  return name;
}

// The name in the first {$I name} of the text, if it is a plain file name.
std::string IncludeName(std::string_view text) {
  for (std::string_view directive : {"{$I ", "{$INCLUDE ", "(*$I "}) {
    std::size_t at = FindWord(text, directive.substr(1));
    if (at == std::string_view::npos || at < directive.size()) continue;
    std::string name;
    while (at < text.size() && (IsNameChar(text[at]) || text[at] == '.') && name.size() < 12) name += text[at++];
    if (!name.empty() && name[0] != '.') return name;
  }
  return "FUZZ.INC";
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory for one input, made current and the place for temporary
// files; removed when the input is done, so that a campaign ended by a signal
// leaves at most one behind. The directory that was current before comes back
// afterwards: the fuzzer reads its corpus and writes new inputs by the paths
// it was given, which may be relative.
class WorkDir {
 public:
  WorkDir() : start_(fs::current_path()) {
    char pattern[] = "/tmp/unitdocs-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    path_ = pattern;
    fs::current_path(path_);
    ::setenv("TEMP", pattern, 1);
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::current_path(start_, ignored);
    fs::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path start_;
  fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  WorkDir work;
  const fs::path& dir = work.Path();
  std::error_code ignored;

  std::uint8_t options = data[0];
  std::uint8_t moreOptions = 0;
  std::size_t head = 1;
  if ((options & 128) && size > 1) moreOptions = data[head++];
  std::string_view rest(reinterpret_cast<const char*>(data + head), size - head);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t cut = i < 2 ? rest.find('\x01') : std::string_view::npos;
    parts[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }

  std::string mainBase = UnitFileBase(parts[0], "MAIN");
  std::string usedBase = UnitFileBase(parts[2], "USED");
  if (usedBase == mainBase) usedBase = mainBase == "USED" ? "OTHER" : "USED";
  std::string mainFile = mainBase + ".PAS";
  WriteFile(dir / mainFile, parts[0]);
  std::string includeName = IncludeName(parts[0]);
  if (includeName == "FUZZ.INC") includeName = IncludeName(parts[2]);
  std::string includeUpper;
  for (char c : includeName) includeUpper += Upper(c);
  bool clashes = includeUpper == mainFile || includeUpper == usedBase + ".PAS" || includeUpper == "U";
  if (!parts[1].empty() && !clashes) WriteFile(dir / includeName, parts[1]);

  static const char* const kFormats[] = {"/FP", "/FH", "/FT", "/FB"};
  std::vector<std::string> args{kFormats[options & 3]};
  if (options & 4) args.push_back("/L");
  if (options & 8) args.push_back("/S");
  if (options & 16) args.push_back("/DFUZZ");
  if (options & 32) args.push_back("/$N+");
  unitdocs::TempStorageConfig storage;
  if (options & 128) {
    if (moreOptions & 128) args[0] = "/FW";
    args.push_back("/T");
    args.push_back(std::to_string(moreOptions & 31));
    switch ((moreOptions >> 5) & 3) {
      case 1:
        storage.EmsInstalled = false;
        storage.XmsInstalled = false;
        break;
      case 2:
        storage.EmsPages = 2;
        storage.XmsKb = 64;
        break;
      case 3:
        storage.EmsPages = 1;
        storage.XmsKb = 16;
        storage.MemoryBytes = 4096;
        break;
    }
  }
  args.push_back(mainFile);
  if (!parts[2].empty()) {
    if (options & 64) {
      fs::create_directory(dir / "u", ignored);
      WriteFile(dir / "u" / (usedBase + ".PAS"), parts[2]);
      args.push_back("/Uu");
    } else {
      WriteFile(dir / (usedBase + ".PAS"), parts[2]);
      args.push_back(usedBase + ".PAS");
    }
  }

  int code;
  {
    std::ostringstream console;
    code = unitdocs::RunMain(args, console, false, storage);
    // For replaying one input by hand: what the run said and how it ended.
    if (std::getenv("UNITDOCS_FUZZ_VERBOSE")) {
      std::string line;
      for (const std::string& arg : args) line += arg + " ";
      std::fprintf(stderr, "unitdocs %s\n%s\nexit code %d\n", line.c_str(), console.str().c_str(), code);
    }
  }
  // 0: documented (or the usage text); 1: a source or fatal error. Anything
  // else is a run-time error the input should never cause.
  if (code != 0 && code != 1) {
    std::fprintf(stderr, "unitdocs ended with exit code %d\n", code);
    std::abort();
  }
  return 0;
}
