#include "driver/program_end.h"

#include <cstdio>

#include "util/run_end.h"

namespace unitdocs {

int ProgramEnd::Run(const std::function<void()>& body) {
  RunExitState state;
  try {
    body();
  } catch (const RunEnd& end) {
    state.ExitCode = end.ExitCode();
    state.RuntimeError = end.IsRuntimeError();
  }
  if (ExitProc) ExitProc(state);
  if (state.RuntimeError && !state.ErrorHandled) std::printf("Runtime error %d\n", state.ExitCode);
  std::fflush(stdout);
  return state.ExitCode;
}

}  // namespace unitdocs
