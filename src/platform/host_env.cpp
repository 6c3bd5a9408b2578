/*
 * Small queries to the host's environment, clock and terminal; the coprocessor check builds on the
 * environment lookup.
 */
#include "platform/host_env.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace unitdocs {

std::optional<std::string> EnvironmentValue(std::string_view name) {
  // The name is copied because a string_view need not end in a null byte, which getenv requires.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::uint32_t BiosTickCount() {
  constexpr double kTicksPerSecond = 18.2065;
  auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  // The clock's starting point is arbitrary, so only differences between two counts mean anything.
  double seconds = std::chrono::duration<double>(elapsed).count();
  // The BIOS count is 32 bits wide and wraps the same way.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * kTicksPerSecond));
}

bool HostHasCoprocessor() {
  std::optional<std::string> value = EnvironmentValue("87");
  if (!value) return true;
  return !value->empty() && (value->front() == 'Y' || value->front() == 'y');
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace unitdocs
