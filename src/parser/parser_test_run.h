#pragma once
// A whole run for the parser's tests: a real scanner, symbol table, name pool
// and .TXT help writer, and unit sources written into a temporary directory.
// Run() does what the run driver does around the parser: the contents topic,
// the two passes over the documented files, and the "Units:" table.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "scanner/source_queue.h"
#include "parser/parser.h"
#include "parser/run_state.h"
#include "scanner/scanner.h"
#include "storage/stream.h"
#include "storage/temp_storage.h"
#include "symbols/symbol_table.h"
#include "symbols/topic_counter.h"
#include "util/run_end.h"
#include "util/settings.h"
#include "util/strings.h"
#include "writers/base/help_writer.h"
#include "writers/txt/txt_help_writer.h"
#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace testing_support {

class ParserTestRun {
 public:
  explicit ParserTestRun(std::uint8_t format = FormatTxt) : scanner(console, false) {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("unitdocs_parser_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    settings.OutputFormat = format;
    settings.OutputExtension = format == FormatTxt ? "TXT" : format == FormatHdf ? "HDF" : format == FormatTex ? "TEX" : "TPH";
    settings.SortSeeAlso = true;
    writer = TxtHelpWriter::Create(WriterServices{names, random, storage, progress});
    if (format != FormatTxt) writer->MembersShareTopic = format == FormatHdf || format == FormatTph;
    run.Writer = writer.get();
    scanner.InitScanner(9, settings);
    scanner.ShowErrorLocation = true;
    scanner.CommentHook = [this] { parser.HideHook(); };
  }
  ~ParserTestRun() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  /// Writes a source file (LF line ends become CR LF) and queues it.
  void AddFile(const std::string& fileName, std::string_view text, bool documented = true) {
    std::string bytes;
    for (char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    std::ofstream(dir_ / fileName, std::ios::binary) << bytes;
    queue.QueueFiles((dir_ / fileName).string(), documented);
  }

  /// The driver's two passes; the contents topic is completed after them.
  /// Returns the exit code of a run that ended early, or -1.
  int Run() {
    try {
      unitList = symbols.NewSymbol("Unit list", KindNamespace);
      run.UnitListSymbol = unitList;
      run.ContentsTopic = writer->NewTopic(topics.AllocateTopic(), nullptr);
      run.ContentsTopicNumber = run.ContentsTopic->Topic;
      writer->SetMainTopic(run.ContentsTopicNumber);
      run.CollectPass = true;
      run.WritePass = false;
      for (int pass = 0; pass < 2; ++pass) {
        symbols.PushScope(unitList);
        run.CurrentSymbol = nullptr;
        while (SourceEntry* entry = queue.NextPending()) {
          parser.ProcessUnit(*entry);
          entry->Processed = true;
        }
        symbols.PopScope();
        run.CollectPass = !run.CollectPass;
        run.WritePass = !run.CollectPass;
        queue.ResetProcessed();
      }
      if (!HasExtension(FileNamePart(settings.OutputFileName)))
        settings.OutputFileName += "." + settings.OutputExtension;
      if (writer->TopicCount() > 0) {
        run.CurrentTopic = std::move(run.ContentsTopic);
        run.CurrentTopic->WriteLine("Contents of " + BaseNamePart(settings.OutputFileName) + " help file ");
        symbols.PushScope(unitList);
        parser.WriteKindTable("Units:", UnitListKinds);
        symbols.PopScope();
        writer->IndexEntries->AddIndexEntry("Contents", settings.OutputFileName, run.ContentsTopicNumber);
        run.CloseCurrentTopic();
      }
    } catch (const RunEnd& end) {
      return end.ExitCode();
    }
    return -1;
  }

  /// The stored bytes of a topic; "<none>" when it was never stored.
  std::string Topic(std::int32_t topic) {
    std::unique_ptr<TopicWriter> reader = writer->ReopenTopic(topic);
    if (!reader) return "<none>";
    std::string bytes(static_cast<std::size_t>(reader->Text->GetSize()), '\0');
    reader->Text->Seek(0);
    reader->Text->Read(bytes.data(), bytes.size());
    return bytes;
  }

  /// The whole .TXT file.
  std::string File() {
    std::string file;
    writer->WriteFile(std::make_unique<StringStream>(file));
    return file;
  }

  /// The topic of a name as pass 1 declared it (dotted names allowed).
  std::int32_t TopicOfName(std::string_view name) {
    symbols.PushScope(unitList);
    Symbol* s = symbols.FindSymbol(name);
    symbols.PopScope();
    return s ? s->Topic : -1;
  }

  /// The index entries as "name/qualifier/topic" lines, in list order.
  std::string IndexEntries() {
    std::string out;
    IndexEntryList& list = *writer->IndexEntries;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const IndexEntry& e = list.EntryAt(i);
      out.append(list.NameOf(e)).append("/").append(list.QualifierOf(e)).append("/") += std::to_string(e.Topic) + "\n";
    }
    return out;
  }

  std::string Path(const std::string& fileName) const { return (dir_ / fileName).string(); }

  std::ostringstream console;
  RunSettings settings;
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage;
  ProgressHook progress;
  TopicCounter topics;
  SymbolTable symbols{names, topics};
  Scanner scanner;
  SourceQueue queue;
  std::unique_ptr<TxtHelpWriter> writer;
  RunState run{settings, scanner, symbols, names, topics, queue};
  Parser parser{run};
  Symbol* unitList = nullptr;

 private:
  std::filesystem::path dir_;
};

}  // namespace testing_support
}  // namespace unitdocs
