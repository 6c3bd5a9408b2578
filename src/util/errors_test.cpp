/*
 * Checks the error texts, the output and exit of FatalError, and the allocate and release pair.
 * FatalError never returns, so its test catches the RunEnd it throws.
 */
#include "util/errors.h"

#include <gtest/gtest.h>

#include "util/run_end.h"

namespace unitdocs {
namespace {

TEST(Errors, SystemErrorText) {
  EXPECT_EQ(SystemErrorText(0), "");
  EXPECT_EQ(SystemErrorText(3), "Path not found");
  EXPECT_EQ(SystemErrorText(162), "Sharing violation");
  EXPECT_EQ(SystemErrorText(207), "Invalid floating point operation");
  EXPECT_EQ(SystemErrorText(18), "Turbo runtime error 18");
}

TEST(Errors, FatalErrorPrintsAndEndsWithOne) {
  for (const char* text : {"", "Tab size missing"}) {
    // Capture starts before the call and is collected after the catch, since the text is written
    // before the throw.
    testing::internal::CaptureStdout();
    try {
      FatalError(text);
      ADD_FAILURE() << "FatalError returned";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), 1);
      EXPECT_FALSE(end.IsRuntimeError());
    }
    std::string out = testing::internal::GetCapturedStdout();
    // An empty text must print nothing at all, not even the blank or the line end.
    EXPECT_EQ(out, *text ? std::string(" ") + text + "\n" : std::string());
  }
}

TEST(Errors, AllocationPolicy) {
  void* block = nullptr;
  ReleaseBlock(block, 10);  // an empty reference is left alone
  EXPECT_EQ(block, nullptr);
  ASSERT_TRUE(TryAllocate(block, 100));
  EXPECT_NE(block, nullptr);
  ReleaseBlock(block, 100);
  EXPECT_EQ(block, nullptr);
}

}  // namespace
}  // namespace unitdocs
