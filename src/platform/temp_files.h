#pragma once
// Temporary files of the host: where they go, how they are made and removed.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/signal_cleanup.h"

namespace unitdocs {

/// The host's list of temporary directories, ";"-separated: the value of TEMP
/// when it is set and not empty, else that of TMPDIR, else ".".
std::string HostTempList();

/// Takes the first directory off a ";"-separated list (the whole list when
/// there is no ";") and returns it as a full path ending in "/": a relative
/// entry counts from the current directory, an empty one is the root.
std::string NextTempDir(std::string& list);

/// Free bytes for an unprivileged user on the file system holding directory;
/// -1 when it cannot be told (no such directory), the host's error number
/// then in *error when error is given.
std::int64_t FileSystemFreeBytes(const std::string& directory, int* error = nullptr);

/// A temporary file: created with a unique name, exclusively, readable and
/// writable by its owner only; closed and deleted when the object goes, or
/// by the signal clean-up when a signal ends the run first.
class TempFile {
 public:
  /// Creates the file in directory (a path ending in "/"). On failure Handle()
  /// is -1 and Error() the host's error number.
  explicit TempFile(const std::string& directory);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int Handle() const { return handle_; }  // the open descriptor, or -1
  const std::string& Path() const { return path_; }  // empty when creation failed
  int Error() const { return error_; }

  /// Reserves size bytes of real storage for the file where the file system
  /// allows it, without changing the file's size; 0 or the host's error
  /// number (no space, or a file system that cannot reserve and cannot take
  /// the bytes either).
  int Reserve(std::int64_t size);
  /// Reserves blocks for the first size bytes where the file system can, so
  /// that writing them cannot fail for want of space; false when it cannot
  /// (no such service, or no space).
  bool ReserveBlocks(std::int64_t size);
  /// Closes and deletes the file now; 0 or the error number of the deletion.
  int Remove();

 private:
  int handle_ = -1;
  int error_ = 0;
  std::string path_;
  CleanupPath cleanup_;
};

/// A file that is to replace target once it is complete: created exclusively
/// under a unique name beside it (target + ".XXXXXX"), with the permissions a
/// new file gets; deleted when the object goes (or by the signal clean-up)
/// unless Commit has renamed it over the target.
class PendingFile {
 public:
  /// On failure Path() is empty and Error() the host's error number.
  explicit PendingFile(const std::string& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& Path() const { return path_; }
  int Error() const { return error_; }
  /// Renames the file over the target; 0 or the host's error number (the
  /// file is then still deleted when the object goes).
  int Commit();

 private:
  std::string target_;
  std::string path_;
  int error_ = 0;
  CleanupPath cleanup_;
};

}  // namespace unitdocs
