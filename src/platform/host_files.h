#pragma once
// Files and directories of the host, reached by DOS-style names.
//
// DOS names are case-insensitive and may use "\" or "/" as separators; host
// names are neither. Every open, existence test and directory search of the
// program goes through ResolveHostPath, so that {$I foo.inc} finds FOO.INC.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace unitdocs {

/// The host path for a DOS-style name: both separators become "/"; the name
/// as written if it exists; otherwise each component matched without regard
/// to case against its directory's entries. When nothing matches, the name
/// with converted separators is returned (so that opening it fails normally).
std::string ResolveHostPath(std::string_view dosName);

/// True when the name (resolved as above) is an existing regular file.
bool HostFileExists(std::string_view dosName);

/// ResolveHostPath and FindMatchingFiles for a caller that asks about many
/// names in the same few directories, such as a run over a large unit set:
/// each directory it had to list is read once and kept, sorted and hashed by
/// name without regard to case, so that a lookup of one name costs the same
/// in a directory of ten files as in one of twenty thousand. A kept listing
/// is read again when its directory has changed (another modification time
/// or inode), when the entry it names has gone, and before it answers that
/// nothing matches, so an old listing never hides a file. (Only a second
/// spelling of a name, added within one tick of the directory's clock, can
/// go unseen while the first is still there.)
///
/// After RecheckListings, a listing is compared with its directory only once
/// until the next call, and the entries it names are taken as they were
/// listed: a run checks its folders once per pass instead of at every
/// lookup. Before answering that nothing matches it still looks at the
/// directory, and a caller whose open of a resolved name fails asks again
/// with ResolveAfresh.
class HostPathResolver {
 public:
  HostPathResolver();
  ~HostPathResolver();
  HostPathResolver(const HostPathResolver&) = delete;
  HostPathResolver& operator=(const HostPathResolver&) = delete;

  /// Starts a round in which each kept listing is checked at most once.
  void RecheckListings() { ++round_; }
  /// The same as ResolveHostPath(dosName).
  std::string Resolve(std::string_view dosName);
  /// Resolve with every listing read again (for a name whose open failed).
  std::string ResolveAfresh(std::string_view dosName);
  /// The same as HostFileExists(dosName).
  bool FileExists(std::string_view dosName);
  /// The same as HostDirectoryExists(dosName).
  bool DirectoryExists(std::string_view dosName);
  /// The same as FindMatchingFiles(directory, pattern); a pattern without
  /// wildcards is looked up, not matched against every entry.
  std::vector<std::string> FindMatching(std::string_view directory, std::string_view pattern);

 private:
  struct Listing;
  /// The listing of a host directory ("" for the current one), read now if it
  /// is not kept or has changed; null when the directory cannot be listed.
  /// fresh tells whether it was read by this call.
  Listing* Current(const std::string& directory, bool& fresh);
  /// Reads the kept listing of directory again, even when its stamp has not
  /// changed; false (and the listing dropped) when it cannot be listed.
  bool Reread(const std::string& directory, Listing& listing);
  /// The entry of directory matching name without regard to case (the first
  /// in byte order), or empty.
  std::string FindEntry(const std::string& directory, std::string_view name);
  /// Where Resolve found a name: the listing and entry, and the directory
  /// that listing was asked for; In is null when no listing answered.
  struct Found {
    Listing* In = nullptr;
    std::size_t At = 0;
    std::string Directory;
  };
  /// Resolve, telling where the name was found.
  std::string Lookup(std::string_view dosName, Found& found);
  /// True when a listing's entries are taken without looking at them again.
  bool TrustsListings() const { return round_ != 0; }

  /// The key of a directory's listing: its name without leading "./".
  static std::string ListingKey(std::string_view directory);

  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;  // by ListingKey
  std::uint32_t round_ = 0;  // 0: each listing is checked at every lookup
};

/// True when the name (resolved as above) is an existing directory.
bool HostDirectoryExists(std::string_view dosName);
/// HostFileExists(dosName) || HostDirectoryExists(dosName), resolving the
/// name once.
bool HostFileOrDirectoryExists(std::string_view dosName);
/// True when the host path, exactly as written, is an existing directory.
bool HostDirectoryExistsAsWritten(std::string_view path);

/// Normal files (regular files or links to them, not hidden) of a directory
/// whose names match a DOS wildcard pattern (name and extension matched
/// separately, without regard to case), sorted by upper-cased name.
/// `directory` is DOS-style and may be empty for the current directory.
std::vector<std::string> FindMatchingFiles(std::string_view directory, std::string_view pattern);

/// True when a DOS wildcard pattern ("*.PAS", "UNIT?.*") matches a file name.
bool MatchesDosPattern(std::string_view pattern, std::string_view fileName);

}  // namespace unitdocs
