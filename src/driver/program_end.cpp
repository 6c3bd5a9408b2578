#include "driver/program_end.h"

#include <cstdio>
#include <new>

#include "util/run_end.h"

namespace unitdocs {

int ProgramEnd::Run(const std::function<void()>& body) {
  RunExitState state;
  try {
    body();
  } catch (const RunEnd& end) {
    state.ExitCode = end.ExitCode();
    state.RuntimeError = end.IsRuntimeError();
  } catch (const std::bad_alloc&) {
    // Whatever table or buffer could not grow, the run ends as a collection
    // that overflows does, with the advice on freeing memory; the objects
    // given up on the way out have released theirs.
    state.ExitCode = OutOfMemoryError;
    state.RuntimeError = true;
  }
  if (ExitProc) ExitProc(state);
  if (state.RuntimeError && !state.ErrorHandled) std::printf("Runtime error %d\n", state.ExitCode);
  std::fflush(stdout);
  return state.ExitCode;
}

}  // namespace unitdocs
