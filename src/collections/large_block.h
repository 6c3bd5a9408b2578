#pragma once
// Memory for item arrays of any size. The host has no per-allocation or
// per-copy limit, so each operation is one allocation, one release or one
// overlap-safe copy.

#include <cstddef>

namespace unitdocs {

/// A block of size bytes, or null when memory is short (never an error here).
void* LargeAlloc(std::size_t size);
/// Releases a block from LargeAlloc; null is ignored.
void LargeFree(void* block, std::size_t size);
/// Copies count bytes; the ranges may overlap in either direction. forward is
/// the direction a piecewise copy would take (destination below the source).
void LargeMove(const void* source, void* destination, std::size_t count, bool forward);

}  // namespace unitdocs
