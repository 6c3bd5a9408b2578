#pragma once
// Files and directories of the host, reached by DOS-style names.
//
// DOS names are case-insensitive and may use "\" or "/" as separators; host
// names are neither. Every open, existence test and directory search of the
// program goes through ResolveHostPath, so that {$I foo.inc} finds FOO.INC.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace unitdocs {

/// The host path for a DOS-style name: both separators become "/"; the name
/// as written if it exists; otherwise each component matched without regard
/// to case against its directory's entries. When nothing matches, the name
/// with converted separators is returned (so that opening it fails normally).
std::string ResolveHostPath(std::string_view dosName);

/// True when the name (resolved as above) is an existing regular file.
bool HostFileExists(std::string_view dosName);

/// True when the name (resolved as above) is an existing directory.
bool HostDirectoryExists(std::string_view dosName);

/// Normal files (regular files or links to them, not hidden) of a directory
/// whose names match a DOS wildcard pattern (name and extension matched
/// separately, without regard to case), sorted by upper-cased name.
/// `directory` is DOS-style and may be empty for the current directory.
std::vector<std::string> FindMatchingFiles(std::string_view directory, std::string_view pattern);

/// True when a DOS wildcard pattern ("*.PAS", "UNIT?.*") matches a file name.
bool MatchesDosPattern(std::string_view pattern, std::string_view fileName);

}  // namespace unitdocs
