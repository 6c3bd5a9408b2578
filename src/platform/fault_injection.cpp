/*
 * A single process-wide plan is armed by a test and consulted by FaultDue, which counts operations
 * by kind and decides whether the current one fails.
 */
#include "platform/fault_injection.h"

#include <cerrno>
#include <csignal>

namespace unitdocs {

namespace {

// Process-wide on purpose: an allocation or a system call deep in any layer
// must find the plan without being handed it.
struct FaultState {
  bool Armed = false;
  bool Hit = false;
  FaultPlan Plan;
  long Counts[FaultKindCount] = {};
};

FaultState& State() {
  static FaultState state;
  return state;
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Allocation: return "allocation";
    case FaultKind::Open: return "open";
    case FaultKind::Write: return "write";
    case FaultKind::Rename: return "rename";
    case FaultKind::TempFile: return "temporary file";
  }
  return "?";
}

void ArmFault(const FaultPlan& plan) {
  FaultState& s = State();
  // Cleared first and set again last, so that no operation is counted against a half-written plan.
  s.Armed = false;
  s.Plan = plan;
  s.Hit = false;
  for (long& count : s.Counts) count = 0;
  s.Armed = true;
}

void DisarmFault() { State().Armed = false; }

// Disarming leaves this flag and the counts as they are, so a test can read them afterwards.
bool FaultWasHit() { return State().Hit; }

long FaultOperations(FaultKind kind) { return State().Counts[static_cast<int>(kind)]; }

bool FaultDue(FaultKind kind) {
  FaultState& s = State();
  if (!s.Armed) return false;
  long n = ++s.Counts[static_cast<int>(kind)];
  // Only the N-th operation matches; later ones succeed again. Counting starts at 1, so an Nth of
  // 0 never matches.
  if (kind != s.Plan.Kind || n != s.Plan.Nth) return false;
  s.Hit = true;
  if (s.Plan.Signal != 0) {
    // If a handler returns, the operation goes ahead normally.
    std::raise(s.Plan.Signal);
    return false;
  }
  errno = s.Plan.Error;
  return true;
}

}  // namespace unitdocs
