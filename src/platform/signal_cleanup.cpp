#include "platform/signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace unitdocs {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Process-wide, since a signal handler can reach nothing else; fixed, so
// that it needs no allocation and no lock: a slot's path is complete before
// its flag is set, and a slot whose flag is clear is passed over.
constexpr int kSlots = 64;
struct Slot {
  volatile sig_atomic_t Used;
  char Path[PATH_MAX];
};
Slot registry[kSlots];

extern "C" void CleanUpAndEnd(int signal) {
  for (Slot& slot : registry) {
    if (slot.Used) ::unlink(slot.Path);
  }
  // The default action ends the process once the handler returns and the
  // signal, blocked while it runs, is delivered again.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void InstallSignalCleanup() {
  // Past the file size limit a write fails with EFBIG, which the run reports
  // and cleans up after, instead of the process ending at once.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int signal : kSignals) {
    struct sigaction old;
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = CleanUpAndEnd;
    action.sa_mask = CleanupSignals();  // one clean-up at a time
    ::sigaction(signal, &action, nullptr);
  }
}

SignalBlock::SignalBlock() {
  sigset_t set = CleanupSignals();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

CleanupPath::CleanupPath(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    if (registry[i].Used) continue;
    std::memcpy(registry[i].Path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);  // the path before the flag
    registry[i].Used = 1;
    slot_ = i;
    return;
  }
}

CleanupPath& CleanupPath::operator=(CleanupPath&& other) noexcept {
  if (this != &other) {
    Drop();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void CleanupPath::Drop() {
  if (slot_ < 0) return;
  registry[slot_].Used = 0;
  slot_ = -1;
}

int CleanupPathCount() {
  int count = 0;
  for (const Slot& slot : registry) count += slot.Used ? 1 : 0;
  return count;
}

}  // namespace unitdocs
