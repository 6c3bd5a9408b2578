// Every way a run can fail leaves nothing behind. Each allocation, file
// open, write, rename and temporary-file creation of a real multi-unit run
// is made to fail in turn, in every format, until a run meets no fault; after
// every run the rule is checked: a non-zero exit with a message that names
// what failed, no "Done.", the earlier help file unchanged, nothing new
// beside it and nothing left in the temporary directory. A run that meets no
// fault must write the same help file as a clean run.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/main_sequence.h"
#include "driver/test_files.h"
#include "platform/fault_injection.h"
#include "platform/signal_cleanup.h"
#include "storage/memory_stream.h"
#include "storage/paged_stream.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC takes the replaced operators below for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// This test executable's allocations pass the fault check, so that the N-th
// one can be made to fail as a real shortage would.
void* operator new(std::size_t size) {
  if (!unitdocs::FaultDue(unitdocs::FaultKind::Allocation)) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (unitdocs::FaultDue(unitdocs::FaultKind::Allocation)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace unitdocs {
namespace {

// Three units, one with an include file, the last using the other two.
const char* const kUnitFiles[][2] = {
    {"src/geo.pas",
     "unit Geo;\n{ Points and sizes. }\ninterface\n{$I geo.inc}\ntype\n"
     "  TPoint = record X, Y: Integer; end;\n    { A point on the screen }\n"
     "function Distance(const A, B: TPoint): Real;\n  { How far apart #A# and #B# are }\n"
     "implementation\nend.\n"},
    {"src/geo.inc", "const\n  MaxX = 639;\n  MaxY = 479;\n"},
    {"src/shapes.pas",
     "unit Shapes;\ninterface\nuses Geo;\ntype\n  TShape = object\n    { Something drawn at #TPoint# }\n"
     "    Origin: TPoint;\n    constructor Init(X, Y: Integer);\n    procedure Draw; virtual;\n  end;\n"
     "var\n  Count: Word;\nimplementation\nend.\n"},
    {"src/main.pas",
     "unit Main;\ninterface\nuses Geo, Shapes;\ntype\n  TBox = object(TShape)\n    Size: TPoint;\n"
     "    procedure Draw; virtual;\n  end;\nprocedure Run(var Box: TBox);\n  { See also #Distance# }\n"
     "implementation\nend.\n"},
};

struct OutputFormat {
  const char* Option;
  const char* Extension;
};
const OutputFormat kFormats[] = {{"/FB", "TPH"}, {"/FH", "HDF"}, {"/FP", "TXT"}, {"/FT", "TEX"}, {"/FW", "HTML"}};

// The host error each kind of failed call reports, and what the message
// must say then: one of the texts between "|" ("TARGET" stands for the help
// file's name, "TEMP" for the temporary directory).
struct KindCase {
  FaultKind Kind;
  int Error;
  const char* Message;
};
const KindCase kKinds[] = {
    {FaultKind::Allocation, ENOMEM, "ERROR - Out of memory"},
    {FaultKind::Open, EACCES, "File access denied: src/|Cannot create TARGET: File access denied"},
    {FaultKind::Write, ENOSPC, "Error writing TARGET: Disk full|Error writing the temporary store in TEMP: Disk full"},
    {FaultKind::Rename, EACCES, "Cannot create TARGET: File access denied"},
    {FaultKind::TempFile, EACCES, "Error writing the temporary store in TEMP: File access denied"},
};

// A run of one format; with memoryBytes set, so little memory for topic text
// that the topic buffers go to disk too.
struct Scenario {
  OutputFormat Format;
  std::int64_t MemoryBytes;
  bool Allocations;  // walk the allocations too (they do not depend on where text goes)
};
const Scenario kScenarios[] = {
    {kFormats[0], -1, true}, {kFormats[1], -1, true}, {kFormats[2], -1, true},
    {kFormats[3], -1, true}, {kFormats[4], -1, true}, {kFormats[2], 8192, false},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// True when text holds one of the "|"-separated alternatives.
bool SaysOneOf(const std::string& text, const std::string& alternatives) {
  for (std::size_t start = 0;;) {
    std::size_t bar = alternatives.find('|', start);
    if (text.find(alternatives.substr(start, bar - start)) != std::string::npos) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

class FaultInjection : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::create_directories(root_ + "/src");
    std::filesystem::create_directories(root_ + "/out");
    std::filesystem::create_directories(root_ + "/tmp");
    for (const auto& file : kUnitFiles) std::ofstream(file[0], std::ios::binary) << file[1];
  }

  void TearDown() override {
    if (capture_ >= 0) close(capture_);
    TempDirTest::TearDown();
  }

  // One run with the temporary store on disk (no EMS or XMS), armed with
  // plan for the whole life of the run. What it prints goes to a file (stdio
  // does not allocate once its buffer exists), read back into text_; an
  // exception that escapes the run is written there too, and fails the run.
  int RunOnce(const Scenario& scenario, const FaultPlan& plan, const std::string& tempList = "") {
    const OutputFormat& format = scenario.Format;
    return RunArgs({format.Option, std::string("/Oout/HELP.") + format.Extension, "/Isrc", "src/main.pas",
                    "src/shapes.pas", "src/geo.pas"},
                   scenario.MemoryBytes, plan, tempList);
  }

  // A run of args, as RunOnce makes one.
  int RunArgs(const std::vector<std::string>& args, std::int64_t memoryBytes, const FaultPlan& plan,
              const std::string& tempList = "") {
    TempStorageConfig storage;
    storage.EmsInstalled = false;
    storage.XmsInstalled = false;
    storage.MemoryBytes = memoryBytes;
    storage.TempList = tempList.empty() ? root_ + "/tmp" : tempList;
    std::cout.flush();
    std::fflush(stdout);
    if (capture_ < 0) capture_ = open((root_ + "/console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    int saved = dup(STDOUT_FILENO);
    if (ftruncate(capture_, 0) != 0 || lseek(capture_, 0, SEEK_SET) != 0) return -1;
    dup2(capture_, STDOUT_FILENO);
    ArmFault(plan);
    int code;
    try {
      code = RunMain(args, std::cout, false, storage);
    } catch (const std::exception& escaped) {
      std::cout << "\nescaped: " << escaped.what() << '\n';
      code = -2;
    }
    DisarmFault();
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    text_ = FileBytes(root_ + "/console");
    return code;
  }

  int capture_ = -1;
  std::string text_;
};

// The topic store chains a further piece of storage whenever the one it
// fills refuses a write. Whichever allocation fails meanwhile (the piece's,
// the chain's or the room for its parts), the shortage shows as
// std::bad_alloc or as a failed stream, and the stream stays safe to use and
// to destroy; a stream that met no shortage holds every byte it was given.
TEST(FaultInjectionStore, AShortageWhileChainingPiecesLeavesTheStreamSafe) {
  constexpr std::int64_t kPage = 256;
  const TempStrategy onePage = [](std::int64_t, std::int64_t, const StorageOrder&) -> std::unique_ptr<Stream> {
    return MemoryStream::Create(static_cast<std::uint16_t>(kPage));
  };
  std::vector<std::uint8_t> bytes(6 * kPage);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
  int shortages = 0;
  for (long n = 1;; ++n) {
    auto stream = std::make_unique<PagedStream>(onePage, 0, kPage, StorageOrder{StorageMemory, 0, 0, 0});
    ASSERT_EQ(stream->Status(), StreamOk);
    bool shortage = false;
    ArmFault({FaultKind::Allocation, n, ENOMEM, 0});
    try {
      for (std::size_t at = 0; at < bytes.size() && stream->Status() == StreamOk; at += 100)
        stream->Write(bytes.data() + at, std::min<std::size_t>(100, bytes.size() - at));
    } catch (const std::bad_alloc&) {
      shortage = true;
    }
    DisarmFault();
    const bool hit = FaultWasHit();
    if (shortage) ++shortages;
    if (!shortage && stream->Status() == StreamOk) {
      std::vector<std::uint8_t> back(bytes.size());
      ASSERT_EQ(stream->GetSize(), static_cast<std::int64_t>(bytes.size())) << "allocation " << n;
      stream->Seek(0);
      stream->Read(back.data(), back.size());
      EXPECT_EQ(back, bytes) << "allocation " << n;
    }
    // Whatever state the shortage left, the stream can still be asked and destroyed.
    stream->Write(bytes.data(), 10);
    stream->Flush();
    stream->GetSize();
    stream.reset();
    if (!hit) break;
  }
  EXPECT_GT(shortages, 0);
}

// Walks every operation of every kind in every format. A failed check is
// kept with the run that broke it; the first few are reported.
TEST_F(FaultInjection, EveryFailedOperationLeavesNothingBehind) {
  std::vector<std::string> broken;
  RunOnce(kScenarios[0], {});  // the console capture's own descriptor first
  const std::size_t descriptors = Entries("/proc/self/fd").size();
  for (const Scenario& scenario : kScenarios) {
    const OutputFormat& format = scenario.Format;
    std::string target = std::string("out/HELP.") + format.Extension;
    ASSERT_EQ(RunOnce(scenario, {}), 0) << text_;
    const std::string clean = FileBytes(target);
    ASSERT_FALSE(clean.empty());
    // The earlier help file, which no failed run may touch.
    const std::string earlier = "an earlier help file\n";
    const std::set<std::string> beside = Entries("out");
    for (const KindCase& kind : kKinds) {
      if (kind.Kind == FaultKind::Allocation && !scenario.Allocations) continue;
      std::string message = Replaced(Replaced(kind.Message, "TARGET", "OUT/HELP." + std::string(format.Extension)),
                                     "TEMP", root_ + "/tmp/");
      for (long n = 1;; ++n) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << earlier;
        int code = RunOnce(scenario, {kind.Kind, n, kind.Error, 0});
        const std::string& text = text_;
        std::string run = std::string(format.Option) + " memory " + std::to_string(scenario.MemoryBytes) + " " +
                          FaultKindName(kind.Kind) + " " + std::to_string(n) + ": ";
        auto expect = [&](bool ok, const std::string& what) {
          if (!ok) broken.push_back(run + what + "\n" + text);
        };
        expect(Entries("out") == beside, "files beside the target");
        expect(Entries("tmp").empty(), "files left in the temporary directory");
        expect(Entries("/proc/self/fd").size() == descriptors, "files left open");
        if (!FaultWasHit()) {
          expect(n > 1, "the run met no operation of this kind");
          expect(code == 0 && text.find("Done.") != std::string::npos, "the run without a fault failed");
          expect(FileBytes(target) == clean, "the run without a fault wrote another file");
          break;
        }
        // Some failures are survived (a failed write to the temporary store
        // opens another piece of it, a sort without room for its keys sorts
        // in place): the help file must then be the clean one.
        if (code == 0) {
          expect(text.find("Done.") != std::string::npos, "no \"Done.\" after a run that survived");
          expect(FileBytes(target) == clean, "a run that survived a failure wrote another file");
          continue;
        }
        expect(text.find("Done.") == std::string::npos, "\"Done.\" after a failure");
        expect(FileBytes(target) == earlier, "the earlier help file changed");
        expect(SaysOneOf(text, message), "the message does not say what failed");
        expect(text.find("-1\n") == std::string::npos, "a statistic of -1");
        if (kind.Kind == FaultKind::Allocation) expect(code == 214, "not the out-of-memory exit code");
        if (broken.size() > 20) break;
      }
    }
  }
  EXPECT_EQ(CleanupPathCount(), 0);
  std::string report;
  for (std::size_t i = 0; i < broken.size() && i < 8; ++i) report += broken[i] + "\n";
  EXPECT_TRUE(broken.empty()) << broken.size() << " broken runs, the first:\n" << report;
}

// The TeX format copies the topic text that lies in temporary files to a
// scratch file for its sorted pass, on a set whose text on disk is too much
// to copy to memory. Whatever fails there, the run reads the text from the
// store instead: a failure of the scratch file is survived with the same
// file and the same messages; any other is reported as in every format.
TEST_F(FaultInjection, TexScratchFileFailuresChangeNothing) {
  std::vector<std::string> args{"/FT", "/Oout/HELP.TEX", "/Isrc"};
  for (int i = 0; i < 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "src/t%02d.pas", i);
    std::ofstream unit(name);
    unit << "unit T" << i << ";\ninterface\ntype\n";
    for (int k = 0; k < 120; ++k)
      unit << "  R" << i << '_' << k << " = record A, B: Integer; end;\n    { Rows of #R" << i << "_0#\n      "
           << std::string(100, 'x') << "\n      " << std::string(100, 'y') << " }\n";
    unit << "implementation\nend.\n";
    args.push_back(name);
  }
  ASSERT_EQ(RunArgs(args, -1, {}), 0) << text_;
  const std::string clean = FileBytes("out/HELP.TEX");
  const std::string cleanText = text_;
  ArmFault({});
  RunArgs(args, -1, {});
  const long tempFiles = FaultOperations(FaultKind::TempFile);
  const long writes = FaultOperations(FaultKind::Write);
  ASSERT_GE(tempFiles, 2) << "the store and the scratch file";
  const std::string earlier = "an earlier help file\n";
  const std::string store = "Error writing the temporary store in " + root_ + "/tmp/: ";
  int survived = 0;
  for (const KindCase& kind : kKinds) {
    if (kind.Kind != FaultKind::TempFile && kind.Kind != FaultKind::Write) continue;
    const long count = kind.Kind == FaultKind::TempFile ? tempFiles : writes;
    for (long n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(FaultKindName(kind.Kind)) + " " + std::to_string(n));
      std::ofstream("out/HELP.TEX", std::ios::binary | std::ios::trunc) << earlier;
      const int code = RunArgs(args, -1, {kind.Kind, n, kind.Error, 0});
      ASSERT_TRUE(FaultWasHit());
      EXPECT_TRUE(Entries("tmp").empty());
      if (code == 0) {
        ++survived;
        EXPECT_EQ(FileBytes("out/HELP.TEX"), clean);
        EXPECT_EQ(text_, cleanText);
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(FileBytes("out/HELP.TEX"), earlier);
        EXPECT_TRUE(SaysOneOf(text_, store + "|Error writing OUT/HELP.TEX: ")) << text_;
      }
    }
  }
  EXPECT_GT(survived, 2) << "the scratch file was made and written";
}

// A temporary directory that is missing or not a directory, for a set that
// the stand-ins for EMS and XMS cannot hold (here: there are none).
TEST_F(FaultInjection, UnusableTemporaryDirectoryIsNamed) {
  std::ofstream("plain", std::ios::binary) << "not a directory";
  struct Case {
    std::string TempList;
    std::string Message;
  } cases[] = {
      {root_ + "/missing", " Error writing the temporary store in " + root_ + "/missing/: Path not found\n"},
      {root_ + "/plain", " Error writing the temporary store in " + root_ + "/plain/: Path not found\n"},
  };
  for (const Case& c : cases) {
    for (const OutputFormat& format : kFormats) {
      SCOPED_TRACE(c.TempList + " " + format.Option);
      EXPECT_EQ(RunOnce({format, -1, false}, {}, c.TempList), 1);
      EXPECT_NE(text_.find(c.Message), std::string::npos) << text_;
      EXPECT_EQ(text_.find("Done."), std::string::npos);
      EXPECT_EQ(text_.find("-1\n"), std::string::npos);
      EXPECT_TRUE(Entries("out").empty());
    }
  }
}

// The signals that end a run, and where they reach it: half-way through the
// source files of pass 1 and of pass 2, and at the last write of the help
// file (the temporary store and the pending help file both exist then).
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Runs body in a child process whose standard output is read back; the
// child exits with body's result unless a signal ends it first.
ProgramRun InChild(const std::function<int()>& body) {
  return RunInChild([&] {
    int code = body();
    std::cout.flush();
    std::fflush(stdout);
    _exit(code);
  });
}

// The arguments of a run over a large set of units, which it writes into
// src/: /L puts the temporary store on disk from the start.
std::vector<std::string> LargeRun() {
  std::vector<std::string> args{"/FP", "/L", "/Oout/HELP.TXT"};
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "src/u%03d.pas", i);
    std::ofstream unit(name);
    unit << "unit U" << i << ";\ninterface\n";
    if (i > 0) unit << "uses U" << i - 1 << ";\n";
    unit << "type\n";
    for (int k = 0; k < 150; ++k) unit << "  T" << i << '_' << k << " = record A, B: Integer; end;\n    { See #T" << i << "_0# }\n";
    unit << "implementation\nend.\n";
    args.push_back(name);
  }
  return args;
}

TEST_F(FaultInjection, SignalsDeleteWhatTheRunMadeAndEndTheProcess) {
  // The program's own entry, so that its signal handling is the one tested.
  setenv("TEMP", (root_ + "/tmp").c_str(), 1);
  const std::vector<std::string> args = LargeRun();
  // Count the operations of a clean run to find the points.
  ProgramRun counted = InChild([&] {
    ArmFault({});
    int code = Main(args);
    std::printf("opens %ld writes %ld\n", FaultOperations(FaultKind::Open), FaultOperations(FaultKind::Write));
    return code;
  });
  ASSERT_EQ(counted.exitCode, 0) << counted.output;
  long opens = 0, writes = 0;
  ASSERT_EQ(std::sscanf(counted.output.c_str() + counted.output.rfind("opens"), "opens %ld writes %ld", &opens, &writes), 2);
  // Each pass opens every source file; then the help file is made and opened.
  long perPass = (opens - 2) / 2;
  ASSERT_GT(perPass, 0);
  struct Point {
    const char* Name;
    FaultKind Kind;
    long Nth;
  } points[] = {{"pass 1", FaultKind::Open, perPass / 2}, {"pass 2", FaultKind::Open, perPass + perPass / 2},
                {"writing", FaultKind::Write, writes}};

  const std::string earlier = "an earlier help file\n";
  std::ofstream("out/HELP.TXT", std::ios::binary | std::ios::trunc) << earlier;
  const std::set<std::string> beside = Entries("out");
  for (int signal : kSignals) {
    for (const Point& point : points) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at " + point.Name);
      ProgramRun ended = InChild([&] {
        ArmFault({point.Kind, point.Nth, 0, signal});
        return Main(args);
      });
      EXPECT_EQ(ended.signal, signal) << ended.output;
      EXPECT_EQ(ended.output.find("Done."), std::string::npos) << ended.output;
      EXPECT_EQ(ended.output.find("ERROR"), std::string::npos) << ended.output;
      EXPECT_EQ(FileBytes("out/HELP.TXT"), earlier);
      EXPECT_EQ(Entries("out"), beside);
      EXPECT_TRUE(Entries("tmp").empty());
    }
  }
  unsetenv("TEMP");
}

// The program itself on a large set, signalled from outside once pass 1 has
// begun: by kill, or by the reader of its output going away, as with
// "unitdocs ... | head -1".
TEST_F(FaultInjection, SignalledProgramLeavesNothingBehind) {
  std::vector<std::string> args = LargeRun();
  const std::string earlier = "an earlier help file\n";
  std::ofstream("out/HELP.TXT", std::ios::binary | std::ios::trunc) << earlier;
  const std::set<std::string> beside = Entries("out");
  std::string temp = root_ + "/tmp";
  for (int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      setenv("TEMP", temp.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(UNITDOCS_BINARY)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      alarm(60);
      execv(UNITDOCS_BINARY, argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; output.find("Pass 1") == std::string::npos && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      output.append(buffer, n);
    if (signal == SIGPIPE) {
      close(fds[0]);
    } else {
      kill(pid, signal);
      for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
      close(fds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status << "\n" << output;
    EXPECT_EQ(output.find("Done."), std::string::npos);
    EXPECT_EQ(FileBytes("out/HELP.TXT"), earlier);
    EXPECT_EQ(Entries("out"), beside);
    EXPECT_TRUE(Entries("tmp").empty());
  }
}

}  // namespace
}  // namespace unitdocs
