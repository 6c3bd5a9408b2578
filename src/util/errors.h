#pragma once
// Fatal errors, run-time error texts and the allocation policy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace unitdocs {

/// Writes a blank, the text and a line end (nothing when text is empty), then
/// ends the run with exit code 1.
[[noreturn]] void FatalError(std::string_view text);

/// The text of a DOS, I/O, device or run-time error code.
std::string SystemErrorText(std::uint16_t code);

/// The DOS error code closest to a host errno value; otherwise for one that
/// has no closer code (an open's "access denied", a write's "disk error").
std::uint16_t DosErrorOf(int error, std::uint16_t otherwise);

/// Allocates size bytes; false (and block null) when memory is short.
bool TryAllocate(void*& block, std::size_t size);
/// Frees a block from TryAllocate and nulls the reference; null is ignored.
void ReleaseBlock(void*& block, std::size_t size);

}  // namespace unitdocs
