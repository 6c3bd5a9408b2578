#pragma once
// The banner, the command line and the usage text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/source_queue.h"
#include "util/settings.h"

namespace unitdocs {

/// Writes the two banner lines.
void ShowBanner();

/// Writes the usage text and ends the run with exitCode (1 after an argument
/// that was not understood).
[[noreturn]] void ShowUsage(int exitCode = 0);

/// Reads every argument (program name excluded) into settings, queues the
/// file arguments as documented and then the .PAS files of the unit search
/// list; a file argument that matches nothing is reported by name. Returns
/// only when the command line was understood and asked for a run; otherwise
/// ends the run (usage text, banner only for --version, or a fatal error for
/// a missing or bad value).
void ParseCommandLine(const std::vector<std::string>& args, RunSettings& settings, SourceQueue& queue);

/// The value of the option at args[index]: the rest of that argument after
/// its option letter, or else the whole next argument, which is consumed
/// (index is advanced past it). Without one, ends the run with what + " missing".
std::string OptionValue(const std::vector<std::string>& args, std::size_t& index, std::string_view what);

/// True when an argument that begins with "/" is a file specification on this
/// host: it names an existing file or directory, or, with ".PAS" added when
/// it has no extension, matches at least one file, or its first component
/// (of two characters or more) is an existing directory.
bool IsHostPathArgument(std::string_view arg);

}  // namespace unitdocs
