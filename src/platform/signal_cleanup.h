#pragma once
// What a run created on disk, deleted when SIGINT, SIGTERM, SIGHUP or SIGPIPE
// ends the process: the handler only unlinks the registered paths (nothing
// else is safe inside it), then ends the process by the same signal, so that
// a shell sees the usual status 128+N.

#include <signal.h>

#include <string>

namespace unitdocs {

/// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE, except for a
/// signal that the process was started with ignored (nohup, background jobs).
/// SIGXFSZ is ignored: a write past the file size limit then fails (EFBIG).
void InstallSignalCleanup();

/// Keeps the four signals from being handled while it lives, so that a file
/// and its registration are made (or undone) as one step.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;  // the mask before
};

/// A path deleted if a signal ends the process while it is registered. Make
/// the file and its registration inside one SignalBlock, and likewise remove
/// it (or rename it away) and drop the registration.
class CleanupPath {
 public:
  CleanupPath() = default;
  /// Registers path; when the fixed registry is full or the path too long it
  /// stays unregistered (and is then only removed by its owner).
  explicit CleanupPath(const std::string& path);
  ~CleanupPath() { Drop(); }
  CleanupPath(const CleanupPath&) = delete;
  CleanupPath& operator=(const CleanupPath&) = delete;
  CleanupPath(CleanupPath&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  CleanupPath& operator=(CleanupPath&& other) noexcept;

  /// Forgets the path: a signal no longer deletes it.
  void Drop();
  bool Registered() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

/// Paths registered now; for tests.
int CleanupPathCount();

}  // namespace unitdocs
