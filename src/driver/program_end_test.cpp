/*
 * Ends bodies normally, through FatalError and through RunError, and compares the exit code, the
 * captured output and the state the exit procedure saw.
 */
#include "driver/program_end.h"

#include <gtest/gtest.h>

#include "util/errors.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

struct Ended {
  int code;
  std::string output;
  RunExitState seen;  // what the exit procedure was shown
};

Ended RunBody(const std::function<void()>& body, bool markHandled = false) {
  ProgramEnd programEnd;
  Ended ended{};
  programEnd.ExitProc = [&](RunExitState& state) {
    // Copied before ErrorHandled is set, so seen holds the state as Run passed it.
    ended.seen = state;
    if (markHandled) state.ErrorHandled = true;
  };
  // The capture must span Run, which prints "Runtime error N" itself, after the exit procedure.
  testing::internal::CaptureStdout();
  ended.code = programEnd.Run(body);
  ended.output = testing::internal::GetCapturedStdout();
  return ended;
}

TEST(ProgramEnd, ExitProcedureRunsAtEveryEnd) {
  Ended normal = RunBody([] { std::printf("work\n"); });
  EXPECT_EQ(normal.code, 0);
  EXPECT_EQ(normal.output, "work\n");
  EXPECT_EQ(normal.seen.ExitCode, 0);

  // This end carries code 1 without RuntimeError, so Run adds no line of its own.
  Ended fatal = RunBody([] { FatalError("Out of memory"); });
  EXPECT_EQ(fatal.code, 1);
  EXPECT_EQ(fatal.output, " Out of memory\n");
  EXPECT_EQ(fatal.seen.ExitCode, 1);
  EXPECT_FALSE(fatal.seen.RuntimeError);
}

TEST(ProgramEnd, UnhandledRuntimeErrorGetsItsStandardMessage) {
  Ended ended = RunBody([] { RunError(213); });
  EXPECT_EQ(ended.code, 213);
  EXPECT_TRUE(ended.seen.RuntimeError);
  EXPECT_EQ(ended.output, "Runtime error 213\n");
}

// ErrorHandled suppresses only the message; 214 is still returned.
TEST(ProgramEnd, ExitProcedureCanHandleTheRuntimeError) {
  Ended ended = RunBody([] { RunError(214); }, /*markHandled=*/true);
  EXPECT_EQ(ended.code, 214);
  EXPECT_EQ(ended.seen.ExitCode, 214);
  EXPECT_EQ(ended.output, "");
}

}  // namespace
}  // namespace unitdocs
