#include "driver/command_line.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/host_files.h"
#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"

namespace unitdocs {

namespace {

constexpr std::string_view kSourceExtension = "PAS";
constexpr std::string_view kAllSources = "*.PAS";

void WriteLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// A directory argument stands for its .PAS files.
std::string DirectorySpec(std::string_view directory) {
  std::string fileSpec = WithTrailingBackslash(directory);
  fileSpec.append(kAllSources);
  return fileSpec;
}

[[noreturn]] void UnknownArgument(std::string_view arg) {
  WriteLine("");
  std::string line = "Unknown command line argument ";
  line += UpperText(arg);
  WriteLine(line);
  ShowUsage(1);
}

// The spellings scripts and users try for help, and the version query (the
// banner has been written by then).
void AnswerQuery(std::string_view arg) {
  for (std::string_view help : {"-h", "--help", "-?", "/?"})
    if (arg == help) ShowUsage();
  if (arg == "--version") {
    std::fflush(stdout);
    EndRun(0);
  }
}

// Where the help file goes for an /O path with "/" separators: the directory
// part is found without regard to case, as in every other path; the file
// name stays as typed, since the file may not exist yet.
std::string OutputHostPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return path;
  return ResolveHostPath(path.substr(0, slash)) + path.substr(slash);
}

// The option at args[index]; index ends on the last argument it used.
void ReadOption(const std::vector<std::string>& args, std::size_t& index, RunSettings& settings) {
  const std::string& arg = args[index];
  char letter = arg.size() >= 2 ? UpperChar(arg[1]) : '\0';
  switch (letter) {
    case '$': {
      std::string switches = arg;
      switches[0] = '{';
      settings.CommandLineSwitches.push_back(std::move(switches));
      break;
    }
    case 'C': {
      std::string value = OptionValue(args, index, "Code page");
      std::optional<CodePageCode> page = CodePageNamed(value);
      if (!page) {
        WriteLine("");
        WriteLine("Unknown code page " + value);
        ShowUsage(1);
      }
      settings.SourceCodePage = *page;
      break;
    }
    case 'D':
      settings.CommandLineSymbols.push_back(OptionValue(args, index, "/D symbol"));
      break;
    case 'F': {
      if (arg.size() != 3) UnknownArgument(arg);
      struct Format {
        char letter;
        std::uint8_t code;
        const char* extension;
      };
      static constexpr Format kFormats[] = {
          {'B', FormatTph, "TPH"}, {'H', FormatHdf, "HDF"}, {'P', FormatTxt, "TXT"}, {'T', FormatTex, "TEX"},
          {'W', FormatHtml, "HTML"}};
      const Format* chosen = nullptr;
      for (const Format& f : kFormats)
        if (f.letter == UpperChar(arg[2])) chosen = &f;
      if (!chosen) UnknownArgument(arg);
      settings.OutputFormat = chosen->code;
      settings.OutputExtension = chosen->extension;
      break;
    }
    case 'I':
      settings.IncludeDirArgs.push_back(OptionValue(args, index, "Include directory"));
      break;
    case 'L':
      settings.LinkBufferOnDisk = true;
      break;
    case 'O': {
      std::string value = OptionValue(args, index, "Output filename");
      std::replace(value.begin(), value.end(), '\\', '/');  // a separator, as in every other path
      settings.OutputFileName = UpperText(value);
      settings.OutputHostPath = OutputHostPath(value);
      break;
    }
    case 'S':
      settings.SortSeeAlso = true;
      break;
    case 'T': {
      std::string value = OptionValue(args, index, "Tab size");
      std::int16_t tabSize = 0;
      // index is now on the argument that held the value: "/Tx", or "x" after "/T".
      if (!ParseInteger(value, tabSize)) FatalError("Bad tab size: " + args[index]);
      settings.TabSize = tabSize;
      settings.ExpandTabs = tabSize != 0;  // the last /T decides
      break;
    }
    case 'U': {
      std::string value = OptionValue(args, index, "/U directory list");
      if (value == "-") {
        settings.UnitSearchList.clear();
      } else {
        settings.UnitSearchList += ';';
        settings.UnitSearchList += value;
      }
      break;
    }
    default:
      UnknownArgument(arg);
  }
}

// A file argument that matches nothing is named, so that a typo does not
// pass for a run that had nothing to do.
void QueueFileArgument(std::string_view arg, SourceQueue& queue) {
  std::string fileSpec =
      queue.Paths.DirectoryExists(arg) ? DirectorySpec(arg) : WithDefaultExtension(arg, kSourceExtension);
  std::size_t before = queue.Count();
  queue.QueueFiles(fileSpec, true);
  if (queue.Count() == before) WriteLine("File not found: " + std::string(arg));
}

}  // namespace

void ShowBanner() {
  WriteLine("UNITDOCS 1.0 - help files from Turbo Pascal unit interfaces");
  WriteLine("Written by the UNITDOCS authors; documents Turbo Pascal 4.0 to 7.0 units");
}

void ShowUsage(int exitCode) {
  static constexpr std::string_view kUsage[] = {
      "",
      "Usage: UNITDOCS [options] filespec [filespec...]",
      "",
      "UNITDOCS parses the interface section of Turbo Pascal 4.0 to 7.0",
      "units to summarize the public methods, procedures, and functions.",
      "",
      "Options:",
      "  /C name      source code page: 437 (default), 850, 866, 1252, UTF-8",
      "  /D sym       define symbol for conditional compilation",
      "  /FB          write Borland .TPH format",
      "  /FH          write HELPC .HDF format",
      "  /FP          write LEAFCOMP .TXT format",
      "  /FT          write TeX .TEX format",
      "  /FW          write one HTML page",
      "  /I dirs      search list for include files",
      "  /L           set link buffer to disk",
      "  /O filename  output filename",
      "  /S           sort the \"See also\" tables",
      "  /T nn        set tabs to nn columns (default 8)",
      "  /U dirs      search list for used units",
      "  /$A+, etc    compiler switches for conditional compilation",
  };
  for (std::string_view line : kUsage) WriteLine(line);
  std::fflush(stdout);
  EndRun(exitCode);
}

std::string OptionValue(const std::vector<std::string>& args, std::size_t& index, std::string_view what) {
  const std::string& arg = args[index];
  if (arg.size() > 2) return arg.substr(2);
  if (index + 1 >= args.size()) FatalError(std::string(what) + " missing");
  return args[++index];
}

bool IsHostPathArgument(std::string_view arg) {
  // A path into an existing top-level directory stays a path when what it
  // names is missing, so that it is reported, not read as an option:
  // /usr/src/mising.pas is no /U list "sr/src/mising.pas". An option's
  // letter stands alone before a "/" (/I/usr/include), so it never counts.
  // The directory must be written as it is on disk: /Opt/x.txt is /O with
  // "pt/x.txt", not a file in /opt.
  std::size_t second = arg.find('/', 1);
  if (second != std::string_view::npos && second > 2 && HostDirectoryExistsAsWritten(arg.substr(0, second)))
    return true;
  const std::string fileSpec = WithDefaultExtension(arg, kSourceExtension);
  // When the directory the name is in exists in no spelling, neither does
  // the name nor any file it matches: an option with a path as its value
  // (/O/tmp/x.txt, /I/usr/include) is known after one look at "/". (The
  // host splits names at slashes only, the file search at ":" too.)
  std::size_t hostSplit = arg.find_last_of("/\\") + 1;
  std::size_t searchSplit = fileSpec.size();
  while (searchSplit > 0 && !IsPathDelimiter(fileSpec[searchSplit - 1])) --searchSplit;
  if (hostSplit == searchSplit && !HostDirectoryExists(arg.substr(0, hostSplit))) return false;
  if (HostFileOrDirectoryExists(arg)) return true;
  bool matched = false;
  SourceQueue::ForEachFile(fileSpec, [&](std::string_view, std::string_view) { matched = true; });
  return matched;
}

void ParseCommandLine(const std::vector<std::string>& args, RunSettings& settings, SourceQueue& queue) {
  if (args.empty()) ShowUsage();

  settings.FileArguments = false;
  settings.OutputFileName.clear();
  settings.OutputHostPath.clear();
  settings.UnitSearchList = ".";
  settings.CommandLineSymbols.clear();
  settings.IncludeDirArgs.clear();
  settings.CommandLineSwitches.clear();

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    AnswerQuery(arg);
    // On this host "/" also starts absolute paths; those that name something are files.
    bool option = !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && !IsHostPathArgument(arg)));
    if (option) {
      ReadOption(args, i, settings);
    } else {
      settings.FileArguments = true;
      QueueFileArgument(arg, queue);
    }
  }

  const CharSet listDelimiters(";");
  int count = CountWords(settings.UnitSearchList, listDelimiters);
  for (int n = 1; n <= count; ++n) {
    queue.QueueFiles(DirectorySpec(WordAt(n, settings.UnitSearchList, listDelimiters)), false);
  }
}

}  // namespace unitdocs
