// The whole run on a synthetic unit set, against the floor it should come
// close to: reading the same sources twice, as the program's two passes do.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "driver/run_driver.h"

namespace unitdocs::bench {

const SyntheticSet& SetOfUnits(int units) {
  struct Written {
    ScratchDirectory Directory;
    SyntheticSet Set;
  };
  static std::map<int, std::unique_ptr<Written>> sets;
  auto& slot = sets[units];
  if (!slot) {
    slot = std::make_unique<Written>();
    SyntheticSetShape shape;
    shape.Units = units;
    slot->Set = WriteSyntheticSet(slot->Directory.Path(), shape);
  }
  return slot->Set;
}

SilenceStdout::SilenceStdout() {
  std::cout.flush();
  std::fflush(stdout);
  saved_ = ::dup(1);
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::close(null);
  }
}

SilenceStdout::~SilenceStdout() {
  std::cout.flush();
  std::fflush(stdout);
  if (saved_ >= 0) {
    ::dup2(saved_, 1);
    ::close(saved_);
  }
}

namespace {

void ReportSource(benchmark::State& state, const SyntheticSet& set) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Bytes));
  state.counters["files"] = static_cast<double>(set.Files.size());
  state.counters["lines"] = static_cast<double>(set.Lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(set.Lines), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: every file of the set read twice with read(2) in 64 KB blocks,
// counting its lines so that the bytes are looked at.
void BM_ReadSourcesTwice(benchmark::State& state) {
  const SyntheticSet& set = SetOfUnits(static_cast<int>(state.range(0)));
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    std::uint64_t lines = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& path : set.Files) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          state.SkipWithError("cannot open a source file");
          return;
        }
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
          lines += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
        ::close(fd);
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  ReportSource(state, set);
}

// The program in-process: both passes, the contents topic, and the .TXT file
// written into the set's directory; console output goes to a string.
void BM_WholeRunTxt(benchmark::State& state) {
  const SyntheticSet& set = SetOfUnits(static_cast<int>(state.range(0)));
  const std::vector<std::string> args = {"/FP", "/U", "-", "/I", set.Directory, "/O" + set.Directory + "/OUT.TXT",
                                         set.Directory};
  SilenceStdout silence;  // the banner
  for (auto _ : state) {
    std::ostringstream console;
    int code;
    {
      RunDriver driver(console, false);
      code = driver.Main(args);
    }
    if (code != 0) {
      state.SkipWithError(("exit code " + std::to_string(code) + ": " + console.str().substr(0, 500)).c_str());
      return;
    }
  }
  ReportSource(state, set);
}

}  // namespace

// 20 units for quick comparisons, 200 (about 400,000 lines) for the target.
BENCHMARK(BM_ReadSourcesTwice)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunTxt)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace unitdocs::bench
