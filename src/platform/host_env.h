#pragma once
// Environment, clock and coprocessor of the host.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace unitdocs {

/// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> EnvironmentValue(std::string_view name);

/// A monotonic count of timer ticks of 1/18.2065 s, as the PC BIOS kept it.
std::uint32_t BiosTickCount();

/// Floating-point hardware: the variable named 87 says Y or y (present) or
/// anything else (absent); without it, present.
bool HostHasCoprocessor();

/// True when standard output is a terminal (progress redraws are shown).
bool StdoutIsTerminal();

}  // namespace unitdocs
