#pragma once
// The one way a run ends early: every fatal error, source error, run-time
// error and the usage text throws RunEnd after its message is printed. main
// catches it once, runs the exit procedure and returns the exit code, so that
// destructors release temporary files and memory-manager blocks on the way.

#include <exception>

namespace unitdocs {

class RunEnd : public std::exception {
 public:
  RunEnd(int exitCode, bool runtimeError) : exitCode_(exitCode), runtimeError_(runtimeError) {}
  const char* what() const noexcept override { return "run ended"; }
  int ExitCode() const { return exitCode_; }
  /// True when a run-time error (211, 213, 214, ...) ends the run; main then
  /// prints "Runtime error N" unless an exit procedure marked it handled.
  bool IsRuntimeError() const { return runtimeError_; }

 private:
  int exitCode_;
  bool runtimeError_;
};

/// Ends the run with an exit code; the caller has printed what it had to say.
[[noreturn]] inline void EndRun(int exitCode) { throw RunEnd(exitCode, false); }

/// Ends the run with a run-time error: 211 abstract call, 213 bad collection
/// index, 214 collection overflow (turned into the out-of-memory advice).
[[noreturn]] inline void RunError(int code) { throw RunEnd(code, true); }

/// The run-time error of a collection that cannot grow, and of every other
/// shortage of memory: the exit procedure prints the advice on freeing memory.
constexpr int OutOfMemoryError = 214;
[[noreturn]] inline void EndOutOfMemory() { RunError(OutOfMemoryError); }

}  // namespace unitdocs
