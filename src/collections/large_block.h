#pragma once
// Memory for item arrays of any size. The host has no per-allocation or
// per-copy limit, so each operation is one allocation, one resize, one
// release or one overlap-safe copy. A block holds its size rounded up to a
// power of two, and a resize within that returns the same block.

#include <cstddef>

namespace unitdocs {

/// A block of size bytes, or null when memory is short (never an error here).
void* LargeAlloc(std::size_t size);
/// The block grown or shrunk to newSize bytes, its first bytes kept (it may
/// move); null when memory is short, and then the old block stays as it was.
/// REQUIRES: oldSize is the size the block was allocated or last resized to.
void* LargeResize(void* block, std::size_t oldSize, std::size_t newSize);
/// Releases a block from LargeAlloc or LargeResize; null is ignored.
void LargeFree(void* block, std::size_t size);
/// Copies count bytes; the ranges may overlap in either direction. forward is
/// the direction a piecewise copy would take (destination below the source).
void LargeMove(const void* source, void* destination, std::size_t count, bool forward);

}  // namespace unitdocs
