// The layers a run spends its time in, one at a time: the scanner, the name
// pool, the paged stream and the .TXT writer.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "scanner/scanner.h"
#include "storage/file_stream.h"
#include "storage/paged_stream.h"
#include "storage/temp_storage.h"
#include "util/settings.h"
#include "writers/txt/txt_help_writer.h"

namespace unitdocs::bench {

namespace {

constexpr int kScannerUnits = 20;
constexpr int kLevel = 9;      // every keyword known, as in a run
constexpr int kUnitLevel = 5;  // the symbols a unit starts with

// Every token of 20 units and their include files, up to IMPLEMENTATION, as
// one pass of a run reads them (conditional sections and directives included).
void BM_ScannerTokens(benchmark::State& state) {
  const SyntheticSet& set = SetOfUnits(kScannerUnits);
  RunSettings settings;
  settings.IncludeDirArgs.push_back(set.Directory);
  std::ostringstream console;
  Scanner scanner(console, false);
  scanner.InitScanner(kLevel, settings);
  std::int64_t tokens = 0;
  for (auto _ : state) {
    for (const std::string& unit : set.Units) {
      scanner.ResetConditionals(kUnitLevel);
      scanner.IfDepth = 0;
      scanner.SkipDepth = 0;
      scanner.ScanActive = true;
      scanner.OpenSourceFile(unit);
      do {
        scanner.NextToken();
        ++tokens;
      } while (scanner.TokenCode != TokImplementation);
      while (scanner.FileDepth > 0) scanner.CloseSourceFile();
    }
  }
  state.SetItemsProcessed(tokens);  // items/s: tokens per second
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.Bytes));
}
BENCHMARK(BM_ScannerTokens)->Unit(benchmark::kMillisecond);

// Names as a unit set has them: many distinct identifiers, and member names
// (Init, Draw, X) that recur in every object and record.
std::vector<std::string> IdentifierNames(int count) {
  static const char* const kMembers[] = {"Init", "Done", "Draw", "Area", "Move", "X", "Y", "Next", "Count"};
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  char buffer[64];
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 3) {
      names.emplace_back(kMembers[i % 9]);
    } else {
      std::snprintf(buffer, sizeof buffer, "TShapeOfGroup%04d_%d", i / 40, i % 40);
      names.emplace_back(buffer);
    }
  }
  return names;
}

constexpr int kNames = 50000;

// Interning into a fresh pool: every distinct name is stored once.
void BM_NamePoolInternFresh(benchmark::State& state) {
  const std::vector<std::string> names = IdentifierNames(kNames);
  for (auto _ : state) {
    NamePool pool(0, 128);
    for (const std::string& name : names) benchmark::DoNotOptimize(pool.Intern(name));
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_NamePoolInternFresh)->Unit(benchmark::kMillisecond);

// Interning names the pool holds already, in another letter case: what pass 2
// and every lookup of a declared name cost.
void BM_NamePoolInternExisting(benchmark::State& state) {
  const std::vector<std::string> names = IdentifierNames(kNames);
  std::vector<std::string> lower = names;
  for (std::string& name : lower)
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  NamePool pool(0, 128);
  for (const std::string& name : names) pool.Intern(name);
  for (auto _ : state)
    for (const std::string& name : lower) benchmark::DoNotOptimize(pool.Intern(name));
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_NamePoolInternExisting)->Unit(benchmark::kMillisecond);

// The topic store: 4 MB written in pieces of range(0) bytes into 8,192-byte
// pages (EMS first, as a run's store), then read back in the same pieces.
void BM_PagedStreamStore(benchmark::State& state) {
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  const std::int64_t total = 4 << 20;
  TempStorage storage;
  std::vector<char> data(piece, 'x');
  std::vector<char> back(piece);
  for (auto _ : state) {
    PagedStream stream(storage, 0, 8192, storage.BufferOrder);
    for (std::int64_t done = 0; done < total; done += static_cast<std::int64_t>(piece))
      stream.Write(data.data(), piece);
    stream.Seek(0);
    for (std::int64_t done = 0; done < total; done += static_cast<std::int64_t>(piece))
      stream.Read(back.data(), piece);
    if (stream.Status() != StreamOk) {
      state.SkipWithError("the paged stream failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
}
BENCHMARK(BM_PagedStreamStore)->Arg(8)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

// One topic's buffer as the parser fills it: made in the fast order
// (conventional memory first), 2 KB written a token at a time, copied out.
void BM_PagedStreamTopicBuffer(benchmark::State& state) {
  TempStorage storage;
  PagedStream store(storage, 0, 8192, storage.BufferOrder);
  const char token[8] = {'I', 'n', 't', 'e', 'g', 'e', 'r', ' '};
  const int tokensPerTopic = 256;
  for (auto _ : state) {
    PagedStream buffer(storage, 0, 4096, storage.FastOrder);
    for (int i = 0; i < tokensPerTopic; ++i) buffer.Write(token, sizeof token);
    buffer.Seek(0);
    store.CopyFrom(buffer, buffer.GetSize());
    if (store.GetSize() > (4 << 20)) {
      store.Seek(0);
      store.Truncate();
    }
  }
  state.SetItemsProcessed(state.iterations());  // topics
  state.SetBytesProcessed(state.iterations() * tokensPerTopic * static_cast<std::int64_t>(sizeof token));
}
BENCHMARK(BM_PagedStreamTopicBuffer);

// The .TXT writer: range(0) topics of a dozen lines with links, each with its
// index entry (names that recur among them), stored, then written as a file.
void BM_TxtWriter(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const SyntheticSet& set = SetOfUnits(1);  // only for its scratch directory
  const std::string path = set.Directory + "/WRITER.TXT";
  const std::vector<std::string> names = IdentifierNames(topics);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    NamePool pool(0, 128);
    SortRandom random;
    TempStorage storage;
    ProgressHook progress;
    WriterServices services{pool, random, storage, progress};
    std::unique_ptr<TxtHelpWriter> writer = TxtHelpWriter::Create(services);
    if (!writer) {
      state.SkipWithError("no writer");
      return;
    }
    NameId unit = pool.Intern("U0001");
    for (int t = 0; t < topics; ++t) {
      std::unique_ptr<TopicWriter> topic = writer->NewTopic(t + 2, nullptr);
      topic->SetEmphasis(true);
      topic->WriteLink("U0001", 3);
      topic->WriteText(".");
      topic->WriteText(names[static_cast<std::size_t>(t)]);
      topic->WriteText(" = object(");
      topic->WriteLink("TShape0000_1", 4);
      topic->WriteLine(")");
      topic->SetEmphasis(false);
      topic->WriteHeading("Fields and Methods:");
      topic->ToggleWrap();
      for (int m = 0; m < 6; ++m) {
        topic->WriteText(" procedure ");
        topic->WriteLink("Draw", 5 + m);
        topic->WriteLine("... virtual;");
      }
      topic->ToggleWrap();
      topic->WriteLine("Draws the shape with its top left corner at X, Y.");
      writer->IndexEntries->AddIndexEntryIds(pool.Intern(names[static_cast<std::size_t>(t)]), unit, t + 2);
      writer->CloseTopic(std::move(topic));
    }
    std::unique_ptr<BufferedFileStream> out =
        BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Create, 2048);
    if (writer->WriteFile(std::move(out)) != WriteComplete) {
      state.SkipWithError("WriteFile failed");
      return;
    }
    bytes += writer->TextSize();
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * topics);  // topics
  state.SetBytesProcessed(bytes);                        // topic text stored
}
BENCHMARK(BM_TxtWriter)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace unitdocs::bench
