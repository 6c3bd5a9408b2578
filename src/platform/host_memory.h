#pragma once
// The host's heap: what a long run can give back between its phases.

namespace unitdocs {

/// Gives the host back the whole pages that the heap holds free, wherever
/// they lie in it, where the C library can do so; nothing elsewhere.
void ReturnFreeMemory();

}  // namespace unitdocs
