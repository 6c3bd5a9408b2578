#pragma once
// The program's main sequence.

#include <iosfwd>
#include <string>
#include <vector>

#include "storage/temp_storage.h"

namespace unitdocs {

/// Runs the program on its arguments (program name excluded) and returns the
/// exit code; a signal that ends the process first deletes what the run made.
int Main(const std::vector<std::string>& args);

/// The run itself, its console output going to console (terminal tells
/// whether that is a terminal) and with the given temporary storage: even a
/// run whose own tables cannot be made ends with the out-of-memory advice.
int RunMain(const std::vector<std::string>& args, std::ostream& console, bool terminal,
            const TempStorageConfig& storage = {});

}  // namespace unitdocs
