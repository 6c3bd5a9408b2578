#pragma once
// The program's main sequence.

#include <string>
#include <vector>

namespace unitdocs {

/// Runs the program on its arguments (program name excluded) and returns the
/// exit code.
int Main(const std::vector<std::string>& args);

}  // namespace unitdocs
