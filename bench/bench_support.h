#pragma once
// What the benchmarks share: synthetic sets written once per process, and a
// guard that keeps what the program prints to standard output (its banner)
// out of the benchmark report.

#include <cstdint>

#include "synthetic_units.h"

namespace unitdocs::bench {

/// The set of the given number of units (2,000 lines each), written on first
/// use into a scratch directory that lives until the process ends.
const SyntheticSet& SetOfUnits(int units);

/// Sends standard output to /dev/null while it lives.
class SilenceStdout {
 public:
  SilenceStdout();
  ~SilenceStdout();
  SilenceStdout(const SilenceStdout&) = delete;
  SilenceStdout& operator=(const SilenceStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace unitdocs::bench
