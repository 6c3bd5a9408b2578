#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of a directory whose name equals `name` without regard to case;
// of several, the first in byte order, so that the choice does not depend on
// the order the host lists them. Empty when there is none.
std::string FindEntryNoCase(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view entryName(entry->d_name);
    if (SameNoCase(entryName, name) && (best.empty() || entryName < best)) best = entryName;
  }
  closedir(dir);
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

bool IsRegularEntry(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;  // follows links: a link to a regular file counts
  return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// ResolveHostPath with findEntry(directory, name) giving the entry of a
// directory that matches a component without regard to case.
template <class FindEntry>
std::string ResolveWith(std::string_view dosName, FindEntry&& findEntry) {
  std::string path(dosName);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || EntryExists(path)) return path;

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
      if (component != "." && component != ".." && !EntryExists(candidate)) {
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

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveHostPath(std::string_view dosName) { return ResolveWith(dosName, FindEntryNoCase); }

bool HostFileExists(std::string_view dosName) { return IsRegularFile(ResolveHostPath(dosName)); }

struct HostPathResolver::Listing {
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified = {};
  std::unordered_map<std::string, std::string> ByFoldedName;  // the first entry in byte order
};

HostPathResolver::HostPathResolver() = default;
HostPathResolver::~HostPathResolver() = default;

std::string HostPathResolver::Resolve(std::string_view dosName) {
  return ResolveWith(dosName, [this](const std::string& directory, std::string_view name) {
    return FindEntry(directory, name);
  });
}

bool HostPathResolver::FileExists(std::string_view dosName) { return IsRegularFile(Resolve(dosName)); }

std::string HostPathResolver::FindEntry(const std::string& directory, std::string_view name) {
  const char* hostDir = directory.empty() ? "." : directory.c_str();
  struct stat st;
  if (stat(hostDir, &st) != 0) {
    listings_.erase(directory);
    return FindEntryNoCase(directory, name);
  }
  std::string folded(name);
  for (char& c : folded) c = FoldChar(c);

  auto read = [&](Listing& listing) {
    listing.ByFoldedName.clear();
    listing.Device = st.st_dev;
    listing.Inode = st.st_ino;
    listing.Modified = st.st_mtim;
    DIR* dir = opendir(hostDir);
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
      std::string entryName(entry->d_name);
      std::string key = entryName;
      for (char& c : key) c = FoldChar(c);
      auto [slot, added] = listing.ByFoldedName.try_emplace(std::move(key), entryName);
      if (!added && entryName < slot->second) slot->second = std::move(entryName);
    }
    closedir(dir);
    return true;
  };

  std::unique_ptr<Listing>& slot = listings_[directory];
  bool fresh = false;
  if (!slot || slot->Device != st.st_dev || slot->Inode != st.st_ino ||
      slot->Modified.tv_sec != st.st_mtim.tv_sec || slot->Modified.tv_nsec != st.st_mtim.tv_nsec) {
    if (!slot) slot = std::make_unique<Listing>();
    if (!read(*slot)) {
      listings_.erase(directory);
      return {};
    }
    fresh = true;
  }
  for (;;) {
    auto found = slot->ByFoldedName.find(folded);
    if (found != slot->ByFoldedName.end() &&
        EntryExists(directory + found->second))
      return found->second;
    // A change within the directory's timestamp resolution leaves its time as
    // it was: before saying there is no match, look at the directory itself.
    if (fresh) return {};
    if (!read(*slot)) {
      listings_.erase(directory);
      return {};
    }
    fresh = true;
  }
}

bool HostDirectoryExists(std::string_view dosName) {
  if (dosName.empty()) return false;
  struct stat st;
  return stat(ResolveHostPath(dosName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FindMatchingFiles(std::string_view directory, std::string_view pattern) {
  std::string hostDir = directory.empty() ? std::string(".") : ResolveHostPath(directory);
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return {};
  std::vector<std::pair<std::string, std::string>> found;  // upper-cased name, name
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.empty() || name[0] == '.') continue;
    if (!MatchesDosPattern(pattern, name) || !IsRegularEntry(dir, entry)) continue;
    std::string key(name);
    for (char& c : key) c = FoldChar(c);
    found.emplace_back(std::move(key), std::string(name));
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view fileName) {
  auto [patternName, patternExt] = SplitExtension(pattern);
  auto [name, ext] = SplitExtension(fileName);
  return MatchWildcards(patternName, name) && MatchWildcards(patternExt, ext);
}

}  // namespace unitdocs
