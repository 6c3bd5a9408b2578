#pragma once
// The copy of the few bytes of a token, a tag or a name.

#include <cstddef>
#include <cstring>

namespace unitdocs {

/// count bytes from `from` to `to`, with fixed-size moves for the few bytes
/// of a token; the two copies of each size may overlap, never overrun.
inline void CopySmall(void* to, const void* from, std::size_t count) {
  auto* const out = static_cast<unsigned char*>(to);
  const auto* const in = static_cast<const unsigned char*>(from);
  if (count > 16) {
    std::memcpy(out, in, count);
  } else if (count >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + count - 8, in + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + count - 4, in + count - 4, 4);
  } else if (count != 0) {
    out[0] = in[0];
    out[count / 2] = in[count / 2];
    out[count - 1] = in[count - 1];
  }
}

}  // namespace unitdocs
