// Ratios that must hold whatever the machine: the real binary against the
// floor of reading its sources twice, one output format against another,
// and growth with the size of the input (ten times the input may cost at
// most twelve times as much). Each ratio is measured within one benchmark,
// both sides on the same machine at the same moment, and reported as a
// counter; the time shown is that of the whole measurement.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/temp_storage.h"
#include "synthetic_units.h"

namespace unitdocs::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct ProgramRun {
  double Seconds = 0;
  double PeakBytes = 0;  // resident at the peak
  int ExitCode = -1;
  std::string Output;  // standard output and standard error
};

// Runs the unitdocs binary in directory with args, as a shell would: a fresh
// process, whose start and exit are part of its time.
ProgramRun RunProgram(const std::string& directory, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = UNITDOCS_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  ProgramRun run;
  Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.Output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.PeakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The floor a run is held against: a fresh process that reads every file
// twice in 64 KB blocks, counting line ends so that the bytes are looked at.
// A file it cannot read ends the benchmark: a floor that skipped files would
// mean nothing.
double ReadTwiceSeconds(const std::vector<std::string>& files) {
  Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    static char buffer[64 * 1024];
    unsigned long lines = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& path : files) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) ::_exit(1);
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) lines += std::count(buffer, buffer + n, '\n');
        ::close(fd);
      }
    }
    ::_exit(lines > 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot read the sources twice");
  return seconds;
}

// The fastest of several tries (at least three, and at least 0.3 s in all),
// which is the figure least disturbed by the rest of the machine.
template <class Measure>
double Fastest(Measure&& measure) {
  double best = 1e30, total = 0;
  for (int tries = 0; tries < 3 || (total < 0.3 && tries < 50); ++tries) {
    double seconds = measure();
    best = std::min(best, seconds);
    total += seconds;
  }
  return best;
}

// One try of a run that must succeed, for Fastest and FastestInTurns; a
// failed run marks the benchmark failed (its ratios then mean nothing) and is not tried again.
std::function<double()> RunSide(benchmark::State& state, bool& failed, const std::string& directory,
                                std::vector<std::string> args, ProgramRun* last = nullptr) {
  return [&state, &failed, directory, args = std::move(args), last] {
    if (failed) return 0.0;
    ProgramRun run = RunProgram(directory, args);
    if (run.ExitCode != 0) {
      state.SkipWithError(("exit code " + std::to_string(run.ExitCode) + ": " + run.Output.substr(0, 400)).c_str());
      failed = true;
    }
    if (last) *last = run;
    return run.Seconds;
  };
}

// The fastest time of a run that must succeed (0 when it failed).
double TimedRun(benchmark::State& state, const std::string& directory, const std::vector<std::string>& args,
                ProgramRun* last = nullptr) {
  bool failed = false;
  double seconds = Fastest(RunSide(state, failed, directory, args, last));
  return failed ? 0 : seconds;
}

// Several sides of a ratio measured in turns, one try of each per round
// (at least ten rounds, and until the rounds took 0.3 s per side): a burst of
// load on the machine then slows every side alike instead of the one that
// happened to run in it. Returns the fastest try of each side.
std::vector<double> FastestInTurns(const std::vector<std::function<double()>>& sides) {
  std::vector<double> best(sides.size(), 1e30), total(sides.size(), 0);
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      double seconds = sides[i]();
      best[i] = std::min(best[i], seconds);
      total[i] += seconds;
    }
    double all = 0;
    for (double seconds : total) all += seconds;
    if (round >= 9 && all >= 0.3 * static_cast<double>(sides.size())) break;
  }
  return best;
}


// The number after label in a run's summary.
double SummaryFigure(const ProgramRun& run, const char* label) {
  std::size_t at = run.Output.find(label);
  return at == std::string::npos ? 0 : std::atof(run.Output.c_str() + at + std::char_traits<char>::length(label));
}

// The number after "Topics:" in a run's summary.
double TopicsOf(const ProgramRun& run) { return SummaryFigure(run, "Topics:"); }

// Sets written once per process, each in its own scratch directory.
struct WrittenSet {
  ScratchDirectory Directory;
  SyntheticSet Set;
  std::vector<std::string> UnitNames;  // the .PAS file names, sorted, as a shell's *.PAS gives them
};

WrittenSet& CodeLikeSet(int units, int copies = 1) {
  static std::map<std::pair<int, int>, std::unique_ptr<WrittenSet>> sets;
  auto& slot = sets[{units, copies}];
  if (!slot) {
    slot = std::make_unique<WrittenSet>();
    for (int copy = 0; copy < copies; ++copy) {
      SyntheticSetShape shape;
      shape.Units = units;
      shape.LinesPerUnit = 700;
      shape.Style = SetStyle::CodeLike;
      shape.Prefix = std::string(1, static_cast<char>('A' + copy));
      SyntheticSet written = WriteSyntheticSet(slot->Directory.Path(), shape);
      slot->Set.Directory = written.Directory;
      slot->Set.Bytes += written.Bytes;
      slot->Set.Lines += written.Lines;
      slot->Set.Files.insert(slot->Set.Files.end(), written.Files.begin(), written.Files.end());
      for (const std::string& unit : written.Units) {
        slot->Set.Units.push_back(unit);
        slot->UnitNames.push_back(std::filesystem::path(unit).filename().string());
      }
    }
    std::sort(slot->UnitNames.begin(), slot->UnitNames.end());
  }
  return *slot;
}

std::vector<std::string> WithArgs(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void Ratio(benchmark::State& state, const char* name, double large, double small) {
  state.counters[name] = small > 0 ? large / small : 0;
}

// Each text format and /L on a code-like set of 224 units (about 4 MB, like
// a library of real units), against reading every source twice.
void BM_CodeLikeFormats(benchmark::State& state) {
  WrittenSet& set = CodeLikeSet(224);
  const std::string dir = set.Set.Directory;
  for (auto _ : state) {
    ProgramRun last;
    bool failed = false;
    std::vector<double> best = FastestInTurns({
        [&] { return ReadTwiceSeconds(set.Set.Files); },
        RunSide(state, failed, dir, WithArgs({"/FP", "/O../OUT.TXT"}, set.UnitNames), &last),
        RunSide(state, failed, dir, WithArgs({"/FH", "/O../OUT.HDF"}, set.UnitNames)),
        RunSide(state, failed, dir, WithArgs({"/FT", "/O../OUT.TEX"}, set.UnitNames)),
        RunSide(state, failed, dir, WithArgs({"/FP", "/L", "/O../OUT.TXT"}, set.UnitNames)),
        RunSide(state, failed, dir, WithArgs({"/FW", "/O../OUT.HTML"}, set.UnitNames)),
    });
    if (failed) best.assign(best.size(), 0);
    const double read = best[0], fp = best[1], fh = best[2], ft = best[3], fpl = best[4], fw = best[5];
    state.counters["read_ms"] = read * 1e3;
    state.counters["FP_ms"] = fp * 1e3;
    Ratio(state, "FP/read", fp, read);
    Ratio(state, "FH/read", fh, read);
    Ratio(state, "FT/read", ft, read);
    Ratio(state, "FH/FP", fh, fp);
    Ratio(state, "FT/FP", ft, fp);
    Ratio(state, "L/FP", fpl, fp);
    Ratio(state, "FW/FP", fw, fp);  // the HTML page: at most 1.5
    state.counters["topics"] = TopicsOf(last);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Set.Bytes));
}
BENCHMARK(BM_CodeLikeFormats)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten renamed copies of a 224-unit set in one folder against one copy, every
// file named on the command line as a shell's *.PAS names them.
void BM_GrowthCopiesInOneFolder(benchmark::State& state) {
  WrittenSet& one = CodeLikeSet(224, 1);
  WrittenSet& ten = CodeLikeSet(224, 10);
  for (auto _ : state) {
    double small = TimedRun(state, one.Set.Directory, WithArgs({"/FP", "/O../OUT.TXT"}, one.UnitNames));
    double large = TimedRun(state, ten.Set.Directory, WithArgs({"/FP", "/O../OUT.TXT"}, ten.UnitNames));
    Ratio(state, "x10", large, small);
  }
}
BENCHMARK(BM_GrowthCopiesInOneFolder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A code-like set of 20, 200 and 2,000 units, named by their folder.
void BM_GrowthCodeLikeSet(benchmark::State& state) {
  for (auto _ : state) {
    double base = TimedRun(state, CodeLikeSet(20).Set.Directory, {"/FP", "/O../OUT.TXT", "."});
    double ten = TimedRun(state, CodeLikeSet(200).Set.Directory, {"/FP", "/O../OUT.TXT", "."});
    ProgramRun last;
    double hundred = TimedRun(state, CodeLikeSet(2000).Set.Directory, {"/FP", "/O../OUT.TXT", "."}, &last);
    Ratio(state, "x10", ten, base);
    Ratio(state, "x100", hundred, base);
    state.counters["topics_x100"] = TopicsOf(last);
  }
}
BENCHMARK(BM_GrowthCodeLikeSet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of small units, each named on the command line: 2,000 against 20,000.
struct SmallUnits {
  ScratchDirectory Directory;
  std::vector<std::string> Names;
};

SmallUnits& SmallUnitFolder(int count) {
  static std::map<int, std::unique_ptr<SmallUnits>> folders;
  auto& slot = folders[count];
  if (!slot) {
    slot = std::make_unique<SmallUnits>();
    char name[32], text[160];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "S%05d.PAS", i);
      std::snprintf(text, sizeof text,
                    "unit S%05d;\r\ninterface\r\nconst\r\n  Size%05d = %d;  { The size. }\r\nimplementation\r\nend.\r\n",
                    i, i, i);
      std::ofstream(slot->Directory.Path() + "/" + name, std::ios::binary) << text;
      slot->Names.push_back(name);
    }
  }
  return *slot;
}

void BM_GrowthFilesNamedOneByOne(benchmark::State& state) {
  SmallUnits& small = SmallUnitFolder(2000);
  SmallUnits& large = SmallUnitFolder(20000);
  for (auto _ : state) {
    double a = TimedRun(state, small.Directory.Path(), WithArgs({"/FP", "/O../OUT.TXT"}, small.Names));
    double b = TimedRun(state, large.Directory.Path(), WithArgs({"/FP", "/O../OUT.TXT"}, large.Names));
    Ratio(state, "x10", b, a);
  }
}
BENCHMARK(BM_GrowthFilesNamedOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One scope of 40,000 against 400,000 constants, in each order of their names.
void BM_GrowthOneScope(benchmark::State& state) {
  static const std::pair<NameOrder, const char*> kOrders[] = {
      {NameOrder::Descending, "x10_descending"},
      {NameOrder::Shuffled, "x10_shuffled"},
      {NameOrder::Ascending, "x10_ascending"},
  };
  ScratchDirectory directory;
  for (auto _ : state) {
    for (auto [order, counter] : kOrders) {
      // Both sizes in turns: a burst of load slows both instead of the one
      // that ran in it. Each writes a help file of its own, beside its unit,
      // so that neither pays for replacing the other's (nor another run's).
      bool failed = false;
      std::vector<std::function<double()>> sides;
      for (int size = 0; size < 2; ++size) {
        std::string unit = "SCOPE" + std::to_string(size);
        std::ofstream(directory.Path() + "/" + unit + ".PAS", std::ios::binary)
            << OneScopeUnitText(unit, size == 0 ? 40000 : 400000, order);
        sides.push_back(RunSide(state, failed, directory.Path(), {"/FP", "/O" + unit + ".TXT", unit + ".PAS"}));
      }
      const std::vector<double> seconds = FastestInTurns(sides);
      if (!failed) Ratio(state, counter, seconds[1], seconds[0]);
    }
  }
}
BENCHMARK(BM_GrowthOneScope)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fifty units that each use W base units and declare W variables that name
// them: W = 100 against W = 1,000.
void BM_GrowthWideUses(benchmark::State& state) {
  ScratchDirectory narrow, wide;
  WriteWideUsesSet(narrow.Path(), 100, 50);
  WriteWideUsesSet(wide.Path(), 1000, 50);
  for (auto _ : state) {
    double a = TimedRun(state, narrow.Path(), {"/FP", "/O../OUT.TXT", "W*.PAS"});
    double b = TimedRun(state, wide.Path(), {"/FP", "/O../OUT.TXT", "W*.PAS"});
    Ratio(state, "x10", b, a);
  }
}
BENCHMARK(BM_GrowthWideUses)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident memory at the peak, per topic, beyond the 8 MB every run may use,
// for a code-like set of 200, 500 and 2,000 units (at 500 the text about
// fills the stand-ins, where the allowance is tightest); and the same without
// the topic text that the EMS and XMS stand-ins hold in memory up to their
// capacity.
void BM_PeakMemoryPerTopic(benchmark::State& state) {
  const TempStorageConfig standIns;
  const double standInBytes = standIns.EmsPages * 16384.0 + standIns.XmsKb * 1024.0;
  for (auto _ : state) {
    for (int units : {200, 500, 2000}) {
      ProgramRun run;
      TimedRun(state, CodeLikeSet(units).Set.Directory, {"/FP", "/O../OUT.TXT", "."}, &run);
      double topics = TopicsOf(run);
      std::string suffix = "_" + std::to_string(units);
      state.counters["peak_MB" + suffix] = run.PeakBytes / 1e6;
      state.counters["bytes/topic_over_8MB" + suffix] = topics > 0 ? (run.PeakBytes - 8.0 * 1024 * 1024) / topics : 0;
      const double inStandIns = std::min(SummaryFigure(run, "Bytes of text:"), standInBytes);
      state.counters["bytes/topic_over_8MB_beside_stand-in_text" + suffix] =
          topics > 0 ? (run.PeakBytes - 8.0 * 1024 * 1024 - inStandIns) / topics : 0;
    }
  }
}
BENCHMARK(BM_PeakMemoryPerTopic)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace unitdocs::bench
