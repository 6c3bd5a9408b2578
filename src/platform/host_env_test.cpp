/*
 * The tests change real environment variables and read the real clock, so they depend on the state
 * of the process.
 */
#include "platform/host_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

namespace unitdocs {
namespace {

TEST(HostEnv, EnvironmentValueDistinguishesUnsetFromEmpty) {
  setenv("UNITDOCS_TEST_VAR", "", 1);
  EXPECT_EQ(EnvironmentValue("UNITDOCS_TEST_VAR"), std::optional<std::string>(""));
  unsetenv("UNITDOCS_TEST_VAR");
  EXPECT_EQ(EnvironmentValue("UNITDOCS_TEST_VAR"), std::nullopt);
}

TEST(HostEnv, VariableNamed87DecidesTheCoprocessor) {
  struct Case {
    const char* value;  // null: unset
    bool present;
  };
  // Only the first character counts: "yes" means present, while a leading space or an empty value
  // means absent.
  const Case cases[] = {{nullptr, true}, {"Y", true}, {"yes", true}, {"N", false}, {"", false}, {" Y", false}};
  for (const Case& c : cases) {
    if (c.value) {
      setenv("87", c.value, 1);
    } else {
      unsetenv("87");
    }
    EXPECT_EQ(HostHasCoprocessor(), c.present) << (c.value ? c.value : "(unset)");
  }
  // Leaves the variable unset for whatever runs next in this process.
  unsetenv("87");
}

TEST(HostEnv, TickCountRisesAboutEighteenTimesASecond) {
  std::uint32_t before = BiosTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 300 ms are about 5.46 ticks. The unsigned difference below stays right even if the count wraps
  // between the two readings.
  std::uint32_t after = BiosTickCount();
  // 300 ms are at least 5 ticks; no upper bound, since the machine may stall.
  EXPECT_GE(static_cast<std::uint32_t>(after - before), 5u);
}

}  // namespace
}  // namespace unitdocs
