#pragma once
// The pseudo-random generator that picks sort pivots. One generator serves
// every sort of a run (the run object owns it and hands it to each sort), so
// the sequence of pivots, and with it the order that equal keys end in, is the
// same on every run over the same input.

#include <cstdint>

namespace unitdocs {

class SortRandom {
 public:
  /// A number in 0 .. n - 1 (0 for n = 0), the classic linear congruential
  /// generator: seed := seed * 134775813 + 1, result := (seed * n) div 2^32.
  std::uint16_t Random(std::uint16_t n) {
    Seed = Seed * 134775813u + 1u;
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(Seed) * n) >> 32);
  }

  std::uint32_t Seed = 0;  // 0 at the start of the run, never reseeded
};

}  // namespace unitdocs
