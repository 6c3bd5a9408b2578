#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "collections/long_collection.h"

namespace unitdocs {
namespace {

constexpr const char* kAdviceHead =
    "\n"
    "ERROR - Out of memory\n"
    "  UNITDOCS has run out of memory for its symbol tables.\n"
    "  The following changes may increase the available memory:\n"
    "   - use the protected mode UNITDOCP.\n";
// Kept apart from the head and tail because it appears between them only while the link buffer is
// not on disk.
constexpr const char* kAdviceLinkBuffer = "   - use the /L option to put the temporary buffer on disk.\n";
constexpr const char* kAdviceTail =
    "   - remove TSRs from memory, and free up as much EMS/XMS as \n"
    "     possible\n"
    "   - run UNITDOCP on a machine with more RAM.\n";

TEST(RunDriver, OutOfMemoryAdviceForError214Only) {
  struct Case {
    int code;
    bool runtime;
    bool linkOnDisk;
    std::string expected;
  } cases[] = {
      {214, true, false, std::string(kAdviceHead) + kAdviceLinkBuffer + kAdviceTail},
      {214, true, true, std::string(kAdviceHead) + kAdviceTail},
      {213, true, false, ""},
      {214, false, false, ""},  // an exit code of 214 that is no run-time error
      {1, false, false, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    RunDriver driver(console, false);
    driver.Settings.LinkBufferOnDisk = c.linkOnDisk;
    RunExitState state;
    state.ExitCode = c.code;
    state.RuntimeError = c.runtime;
    driver.OutOfMemoryReport(state);
    EXPECT_EQ(console.str(), c.expected) << c.code;
    // The error counts as handled exactly when advice was printed; the exit code must come through
    // unchanged in every case.
    EXPECT_EQ(state.ErrorHandled, !c.expected.empty()) << c.code;
    EXPECT_EQ(state.ExitCode, c.code);
  }
}

TEST(RunDriver, TableOverflowEndsWithTheAdviceAndCode214) {
  std::ostringstream console;
  RunDriver driver(console, false);
  ProgramEnd end;
  end.ExitProc = [&driver](RunExitState& state) { driver.OutOfMemoryReport(state); };
  testing::internal::CaptureStdout();
  int code = end.Run([] {
    // Room for two entries and a growth of 0, so the third Insert raises the error inside end.Run,
    // which then calls ExitProc.
    LongCollection<std::int32_t> table(2, 0);
    table.Insert(1);
    table.Insert(2);
    table.Insert(3);  // a table that may not grow is full
  });
  std::string stdoutText = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 214);
  // Settings keep their defaults here, which leave the link buffer off disk, so the /L line is
  // expected.
  EXPECT_EQ(console.str(), std::string(kAdviceHead) + kAdviceLinkBuffer + kAdviceTail);
  EXPECT_EQ(stdoutText, "");  // handled: no "Runtime error 214"
}

TEST(RunDriver, PercentCompleteIsRateLimitedAndOnlyOnATerminal) {
  std::uint32_t now = 0;
  for (bool terminal : {true, false}) {
    std::ostringstream console;
    RunDriver driver(console, terminal);
    int reads = 0;
    driver.TickCounter = [&now, &reads] {
      ++reads;
      return now;
    };
    now = 1;
    driver.ShowPercentComplete(0);  // the first call always prints
    now = 3;
    driver.ShowPercentComplete(1);  // within 5 ticks: nothing
    now = 7;
    driver.ShowPercentComplete(1);
    // Without a writer there is nothing to count against: 0 %.
    EXPECT_EQ(console.str(), terminal ? "\r0% complete\r0% complete" : "");
    // Off a terminal nothing is shown, and the clock is not read per topic.
    EXPECT_EQ(reads, terminal ? 3 : 0);
  }
}

}  // namespace
}  // namespace unitdocs
