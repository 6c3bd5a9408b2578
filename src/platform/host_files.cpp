#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace unitdocs {

namespace {

// Host names are UTF-8 on most systems, so only ASCII letters are folded:
// folding bytes from 128 up as code page 437 would equate unrelated names.
inline char FoldChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

// An open directory, closed however the reading of it ends (a shortage of
// memory while its names are kept throws).
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of a directory whose name equals `name` without regard to case;
// of several, the first in byte order, so that the choice does not depend on
// the order the host lists them. Empty when there is none.
std::string FindEntryNoCase(const std::string& directory, std::string_view name) {
  OpenDir dir(opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return {};
  std::string best;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view entryName(entry->d_name);
    if (SameNoCase(entryName, name) && (best.empty() || entryName < best)) best = entryName;
  }
  return best;
}

// Splits a name at its last "." into name and extension (the dot dropped).
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// "*" matches any run of characters, "?" any one character or, at the end of
// the text, none (as DOS pads names with blanks that "?" matches).
bool MatchWildcards(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldChar(pattern[p]) == FoldChar(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::string WithSlashes(std::string_view dosName) {
  std::string path(dosName);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldChar(c);
  return folded;
}

// ResolveHostPath for a path (with "/" separators) that does not exist as
// written: each component is matched in turn, findEntry(directory, name)
// giving the entry of a directory that matches it without regard to case.
template <class FindEntry>
std::string WalkComponents(const std::string& path, FindEntry&& findEntry) {
  std::string resolved;
  std::size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string_view component(path.data() + pos, end - pos);
    if (!component.empty()) {
      std::string candidate = resolved;
      candidate.append(component);
      // The whole path was looked for first: a candidate that is the whole
      // path is known to be missing.
      if (component != "." && component != ".." && (candidate == path || !EntryExists(candidate))) {
        std::string match = findEntry(resolved, component);
        if (match.empty()) return path;
        candidate = resolved + match;
      }
      resolved = std::move(candidate);
      if (end < path.size()) resolved += '/';
    }
    pos = end + 1;
  }
  return resolved;
}

// ResolveHostPath with findEntry as in WalkComponents.
template <class FindEntry>
std::string ResolveWith(std::string_view dosName, FindEntry&& findEntry) {
  std::string path = WithSlashes(dosName);
  if (path.empty() || EntryExists(path)) return path;
  return WalkComponents(path, findEntry);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveHostPath(std::string_view dosName) { return ResolveWith(dosName, FindEntryNoCase); }

bool HostFileExists(std::string_view dosName) { return IsRegularFile(ResolveHostPath(dosName)); }

struct HostPathResolver::Listing {
  struct Entry {
    std::string Name;
    std::string Folded;          // Name with ASCII letters upper-cased
    unsigned char Type = 0;      // d_type as listed
    signed char Regular = -1;    // a regular file (links followed); -1 until asked
  };
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified = {};
  std::uint32_t CheckedIn = 0;  // the round the stamp was last compared in
  // The directory finds a name in any letter case (a FAT or case-folding
  // file system): a name exists as written when any spelling of it is listed.
  bool FoldsCase = false;
  std::vector<Entry> Entries;  // sorted by Folded, then Name
  // The first entry of each folded name; the keys view Entries' strings.
  std::unordered_map<std::string_view, std::size_t> FirstByFolded;

  bool SameStamp(const struct stat& st) const {
    return Device == st.st_dev && Inode == st.st_ino && Modified.tv_sec == st.st_mtim.tv_sec &&
           Modified.tv_nsec == st.st_mtim.tv_nsec;
  }

  bool Read(const char* hostDir, const struct stat& st) {
    Entries.clear();
    FirstByFolded.clear();
    Modified = {};  // a listing cut short by a shortage of memory is never current
    OpenDir dir(opendir(hostDir));
    if (!dir) return false;
    while (dirent* entry = readdir(dir.get())) {
      Entry& e = Entries.emplace_back();
      e.Name = entry->d_name;
      e.Folded = e.Name;
      for (char& c : e.Folded) c = FoldChar(c);
      e.Type = entry->d_type;
    }
    dir.reset();
    std::sort(Entries.begin(), Entries.end(), [](const Entry& a, const Entry& b) {
      return a.Folded != b.Folded ? a.Folded < b.Folded : a.Name < b.Name;
    });
    FirstByFolded.reserve(Entries.size());
    for (std::size_t i = 0; i < Entries.size(); ++i) FirstByFolded.try_emplace(Entries[i].Folded, i);
    FoldsCase = false;
    for (const Entry& e : Entries) {
      // One name with letters, asked for in the other case, tells.
      std::string other = e.Name;
      for (char& c : other)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
      if (other == e.Name) continue;
      if (!Has(other)) {
        std::string directory(hostDir);
        if (directory.back() != '/') directory += '/';
        FoldsCase = EntryExists(directory + other);
      }
      break;
    }
    Device = st.st_dev;
    Inode = st.st_ino;
    Modified = st.st_mtim;
    return true;
  }

  /// The index of the first entry whose folded name is folded, or npos.
  std::size_t Find(std::string_view folded) const {
    auto found = FirstByFolded.find(folded);
    return found == FirstByFolded.end() ? std::string_view::npos : found->second;
  }

  /// The index of the entry spelt name, of those from the index at on that
  /// share its folded name; npos when none is.
  std::size_t FindSpelling(std::size_t at, std::string_view name) const {
    const std::string& folded = Entries[at].Folded;
    for (; at < Entries.size() && Entries[at].Folded == folded; ++at)
      if (Entries[at].Name == name) return at;
    return std::string_view::npos;
  }

  /// True when an entry is spelt name.
  bool Has(std::string_view name) const {
    std::size_t at = Find(Folded(name));
    return at != std::string_view::npos && FindSpelling(at, name) != std::string_view::npos;
  }

  /// REQUIRES: directory is empty or ends in "/".
  bool IsRegular(const std::string& directory, Entry& e) const {
    if (e.Regular < 0) {
      if (e.Type == DT_REG) {
        e.Regular = 1;
      } else if (e.Type != DT_LNK && e.Type != DT_UNKNOWN) {
        e.Regular = 0;
      } else {
        struct stat st;  // follows links: a link to a regular file counts
        std::string path = directory + e.Name;
        e.Regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      }
    }
    return e.Regular > 0;
  }
};

HostPathResolver::HostPathResolver() = default;

std::string HostPathResolver::ListingKey(std::string_view directory) {
  // "./" names the current directory as "" does, and "./x/" names "x/".
  while (directory.size() >= 2 && directory[0] == '.' && directory[1] == '/') directory.remove_prefix(2);
  return std::string(directory);
}
HostPathResolver::~HostPathResolver() = default;

std::string HostPathResolver::Resolve(std::string_view dosName) {
  Found found;
  return Lookup(dosName, found);
}

std::string HostPathResolver::ResolveAfresh(std::string_view dosName) {
  listings_.clear();
  return Resolve(dosName);
}

std::string HostPathResolver::Lookup(std::string_view dosName, Found& found) {
  auto findEntry = [this](const std::string& directory, std::string_view name) { return FindEntry(directory, name); };
  std::string path = WithSlashes(dosName);
  const std::size_t split = path.rfind('/') + 1;  // 0 when there is no "/"
  const std::string_view leaf = std::string_view(path).substr(split);
  if (leaf.empty() || leaf == "." || leaf == "..") return ResolveWith(path, findEntry);
  // The name is looked for in the listing of its directory as written; only
  // a directory that does not exist that way is searched component by
  // component.
  std::string directory = path.substr(0, split);
  bool fresh;
  Listing* listing = Current(directory, fresh);
  if (listing == nullptr) return ResolveWith(path, findEntry);
  const std::string folded = Folded(leaf);
  for (;;) {
    std::size_t at = listing->Find(folded);
    if (at != std::string_view::npos) {
      std::size_t spelt = listing->FindSpelling(at, leaf);
      std::size_t chosen = spelt != std::string_view::npos ? spelt : at;
      if (TrustsListings() || fresh || EntryExists(directory + listing->Entries[chosen].Name)) {
        found.In = listing;
        found.At = chosen;
        found.Directory = std::move(directory);
        if (spelt != std::string_view::npos || listing->FoldsCase) return path;
        if (split == 0) return listing->Entries[chosen].Name;
        return WalkComponents(path, findEntry);
      }
    }
    // A change within the directory's timestamp resolution leaves its time as
    // it was: before saying there is no match, look at the directory itself.
    if (fresh || !Reread(directory, *listing)) return path;
    fresh = true;
  }
}

bool HostPathResolver::FileExists(std::string_view dosName) {
  Found found;
  std::string path = Lookup(dosName, found);
  if (found.In && TrustsListings()) return found.In->IsRegular(found.Directory, found.In->Entries[found.At]);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  // A name taken from a listing that is older than a rename in its folder.
  if ((errno == ENOENT || errno == ENOTDIR) && TrustsListings() && path != WithSlashes(dosName))
    return IsRegularFile(ResolveAfresh(dosName));
  return false;
}

bool HostPathResolver::DirectoryExists(std::string_view dosName) {
  if (dosName.empty()) return false;
  Found found;
  std::string path = Lookup(dosName, found);
  if (found.In && TrustsListings()) {
    const unsigned char type = found.In->Entries[found.At].Type;
    if (type == DT_DIR || type == DT_REG) return type == DT_DIR;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HostPathResolver::Listing* HostPathResolver::Current(const std::string& directory, bool& fresh) {
  const char* hostDir = directory.empty() ? "." : directory.c_str();
  fresh = false;
  if (TrustsListings()) {
    auto kept = listings_.find(ListingKey(directory));
    if (kept != listings_.end() && kept->second->CheckedIn == round_) return kept->second.get();
  }
  struct stat st;
  if (stat(hostDir, &st) != 0) {
    listings_.erase(ListingKey(directory));
    return nullptr;
  }
  std::unique_ptr<Listing>& slot = listings_[ListingKey(directory)];
  if (slot && slot->SameStamp(st)) {
    slot->CheckedIn = round_;
    return slot.get();
  }
  if (!slot) slot = std::make_unique<Listing>();
  if (!slot->Read(hostDir, st)) {
    listings_.erase(ListingKey(directory));
    return nullptr;
  }
  slot->CheckedIn = round_;
  fresh = true;
  return slot.get();
}

bool HostPathResolver::Reread(const std::string& directory, Listing& listing) {
  const char* hostDir = directory.empty() ? "." : directory.c_str();
  struct stat st;
  if (stat(hostDir, &st) == 0 && listing.Read(hostDir, st)) {
    listing.CheckedIn = round_;
    return true;
  }
  listings_.erase(ListingKey(directory));
  return false;
}

std::string HostPathResolver::FindEntry(const std::string& directory, std::string_view name) {
  const std::string folded = Folded(name);
  bool fresh;
  Listing* listing = Current(directory, fresh);
  if (listing == nullptr) return FindEntryNoCase(directory, name);
  for (;;) {
    std::size_t at = listing->Find(folded);
    if (at != std::string_view::npos &&
        (TrustsListings() || fresh || EntryExists(directory + listing->Entries[at].Name)))
      return listing->Entries[at].Name;
    // A change within the directory's timestamp resolution leaves its time as
    // it was: before saying there is no match, look at the directory itself.
    if (fresh || !Reread(directory, *listing)) return {};
    fresh = true;
  }
}

std::vector<std::string> HostPathResolver::FindMatching(std::string_view directory, std::string_view pattern) {
  // Kept under the same name as the directory part of a resolved path.
  std::string hostDir = directory.empty() ? std::string() : Resolve(directory);
  if (!hostDir.empty() && hostDir.back() != '/') hostDir += '/';
  bool fresh;
  Listing* listing = Current(hostDir, fresh);
  std::vector<std::string> names;
  if (listing == nullptr) return names;

  auto take = [&](Listing::Entry& e) {
    if (!e.Name.empty() && e.Name[0] != '.' && MatchesDosPattern(pattern, e.Name) && listing->IsRegular(hostDir, e))
      names.push_back(e.Name);
  };
  auto collect = [&] {
    names.clear();
    if (pattern.find_first_of("*?") != std::string_view::npos) {
      for (Listing::Entry& e : listing->Entries) take(e);
      return;
    }
    // Without wildcards only names equal to the pattern match, but for a
    // final "." that stands for no extension: "FOO." matches foo, and FOO
    // matches foo. as well.
    std::string folded(pattern);
    for (char& c : folded) c = FoldChar(c);
    std::string candidates[2] = {folded, folded};
    if (!folded.empty() && folded.back() == '.') {
      candidates[1].pop_back();
    } else if (folded.find('.') == std::string::npos) {
      candidates[1] += '.';
    }
    if (candidates[1] < candidates[0]) std::swap(candidates[0], candidates[1]);
    for (int k = 0; k < 2; ++k) {
      if (k == 1 && candidates[1] == candidates[0]) break;
      for (std::size_t at = listing->Find(candidates[k]);
           at < listing->Entries.size() && listing->Entries[at].Folded == candidates[k]; ++at)
        take(listing->Entries[at]);
    }
  };
  collect();
  if (names.empty() && !fresh) {
    // As in FindEntry: the directory may have changed within one tick.
    if (!Reread(hostDir, *listing)) return {};
    collect();
  }
  return names;
}

bool HostDirectoryExists(std::string_view dosName) {
  if (dosName.empty()) return false;
  struct stat st;
  return stat(ResolveHostPath(dosName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostFileOrDirectoryExists(std::string_view dosName) {
  if (dosName.empty()) return false;
  struct stat st;
  return stat(ResolveHostPath(dosName).c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

bool HostDirectoryExistsAsWritten(std::string_view path) {
  if (path.empty()) return false;
  struct stat st;
  return stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FindMatchingFiles(std::string_view directory, std::string_view pattern) {
  HostPathResolver once;
  return once.FindMatching(directory, pattern);
}

bool MatchesDosPattern(std::string_view pattern, std::string_view fileName) {
  auto [patternName, patternExt] = SplitExtension(pattern);
  auto [name, ext] = SplitExtension(fileName);
  return MatchWildcards(patternName, name) && MatchWildcards(patternExt, ext);
}

}  // namespace unitdocs
