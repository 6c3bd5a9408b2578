#pragma once
// The one exit path of a run: whatever ends it (a normal end, FatalError, a
// source error, a run-time error, the usage text), the exit procedure runs,
// an unhandled run-time error gets its standard message, and the exit code
// is returned to main.

#include <functional>

namespace unitdocs {

/// What the exit procedure sees of the end of the run, and may change.
struct RunExitState {
  int ExitCode = 0;
  bool RuntimeError = false;  // a run-time error (211, 213, 214, ...) ends the run
  bool ErrorHandled = false;  // set by an exit procedure: no "Runtime error N"
};

/// An exit procedure; the driver chains its own in front of the one installed.
using ExitProcedure = std::function<void(RunExitState&)>;

/// Runs a body of work to the end of the run.
class ProgramEnd {
 public:
  /// Runs at every end of the run, normal ones included; may be empty.
  ExitProcedure ExitProc;

  /// Runs body, catches the RunEnd that ends it early, runs ExitProc, writes
  /// "Runtime error N" for an unhandled run-time error, flushes standard
  /// output and returns the exit code (0 when body returns).
  int Run(const std::function<void()>& body);
};

}  // namespace unitdocs
