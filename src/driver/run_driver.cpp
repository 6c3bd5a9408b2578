#include "driver/run_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <vector>

#include "driver/command_line.h"
#include "platform/host_env.h"
#include "platform/host_io.h"
#include "platform/host_memory.h"
#include "platform/temp_files.h"
#include "storage/file_stream.h"
#include "symbols/symbol.h"
#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"
#include "writers/hdf/hdf_help_writer.h"
#include "writers/html/html_help_writer.h"
#include "writers/tex/tex_help_writer.h"
#include "writers/tph/tph_help_writer.h"
#include "writers/txt/txt_help_writer.h"

namespace unitdocs {

namespace {

constexpr int kLanguageLevel = 9;  // every word of the keyword table is a keyword
// A 2 KB buffer, as DOS memory allowed, cost one write call per 2 KB of a
// large help file; the bytes written are the same with any size.
constexpr std::size_t kOutputBufferSize = 64 * 1024;

// A write that fails for no reason of its own is DOS's disk write error.
constexpr std::uint16_t kWriteFault = 100;

// True for an existing target that is not a regular file or a directory (a
// FIFO, a terminal, /dev/null): the help file is written into it, never
// renamed over it.
bool IsStreamTarget(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
}

// The reason a file could not be made in a directory: there, a name that
// is not found is the directory's.
std::string CreateErrorText(int error) { return SystemErrorText(error == ENOENT ? 3 : DosErrorOf(error, kWriteFault)); }

}  // namespace

RunDriver::RunDriver(std::ostream& console, bool terminal, const TempStorageConfig& storage)
    : TickCounter(BiosTickCount),
      console_(console),
      terminal_(terminal),
      storage_(storage),
      scanner_(console, terminal) {
  scanner_.ShareFolderListings(Queue.Paths);
}

RunDriver::~RunDriver() = default;

int RunDriver::Main(const std::vector<std::string>& args) {
  ExitProcedure previous = std::move(programEnd_.ExitProc);
  programEnd_.ExitProc = [this, previous](RunExitState& state) {
    OutOfMemoryReport(state);
    if (previous) previous(state);
  };
  // Only a terminal shows the percentage: elsewhere the writers have no one
  // to report each topic to.
  if (terminal_) progress_ = [this](std::int32_t done) { ShowPercentComplete(done); };

  const int code = programEnd_.Run([&] {
    ShowBanner();
    Settings.ExpandTabs = true;
    // The folders are checked for changes once while the command line is
    // read, and once in each pass.
    Queue.Paths.RecheckListings();
    ParseCommandLine(args, Settings, Queue);
    if (Settings.LinkBufferOnDisk) storage_.SetLinkBufferOnDisk();
    scanner_.ReleaseFileNames = true;
    scanner_.InitScanner(kLanguageLevel, Settings);
    scanner_.ShowErrorLocation = true;
    Run();
    scanner_.DoneScanner();
    console_.flush();
  });
  // However the run ended, its temporary files go now; its memory may wait
  // for the driver's end, or the process's.
  storage_.RemoveTemporaryFiles();
  return code;
}

std::unique_ptr<Utf8Converter> RunDriver::OpenSourceConverter() {
  auto converter = std::make_unique<Utf8Converter>(Settings.SourceCodePage);
  if (!converter->IsOpen()) {
    console_.flush();
    FatalError("Cannot convert code page " + std::string(CodePageName(Settings.SourceCodePage)) +
               " to UTF-8: " + converter->OpenError());
  }
  return converter;
}

std::unique_ptr<HelpWriter> RunDriver::CreateHelpWriter() {
  WriterServices services{names_, random_, storage_, progress_};
  std::unique_ptr<HelpWriter> writer;
  switch (Settings.OutputFormat) {
    case FormatTxt: writer = TxtHelpWriter::Create(services); break;
    case FormatTph: writer = TphHelpWriter::Create(services, "UNITDOCS help file", CompressionTable{}, 1); break;
    case FormatHdf: writer = HdfHelpWriter::Create(services); break;
    case FormatTex: writer = TexHelpWriter::Create(services, OpenSourceConverter()); break;
    case FormatHtml: writer = HtmlHelpWriter::Create(services, OpenSourceConverter()); break;
    default:
      console_.flush();
      FatalError("The ." + Settings.OutputExtension +
                 " format is not available in this version; use /FP for LEAFCOMP .TXT");
  }
  // A writer is only refused its storage or its memory.
  if (!writer) EndStoreFailureOrOutOfMemory();
  return writer;
}

void RunDriver::Run() {
  unitList_ = symbols_.NewSymbol("Unit list", KindNamespace);
  state_ = std::make_unique<RunState>(Settings, scanner_, symbols_, names_, topics_, Queue);
  RunState& run = *state_;
  run.UnitListSymbol = unitList_;
  run.UnitCount = 0;
  parser_ = std::make_unique<Parser>(run);
  scanner_.CommentHook = [this] { parser_->HideHook(); };
  scanner_.ShowProgress = true;
  scanner_.FileDepth = 0;

  writer_ = CreateHelpWriter();
  run.Writer = writer_.get();
  symbols_.MembersShareTopic = writer_->MembersShareTopic;

  std::int32_t contents = topics_.AllocateTopic();
  run.ContentsTopic = writer_->NewTopic(contents, nullptr);
  if (!run.ContentsTopic) EndStoreFailureOrOutOfMemory();
  run.ContentsTopicNumber = contents;
  writer_->SetMainTopic(contents);

  run.CollectPass = true;
  run.WritePass = false;
  for (int pass = 1; pass <= 2; ++pass) {
    Queue.Paths.RecheckListings();
    symbols_.PushScope(run.UnitListSymbol);
    run.CurrentSymbol = nullptr;
    console_ << "Pass " << pass << " ...";
    console_.flush();
    scanner_.EndProgressLine();
    while (SourceEntry* entry = Queue.NextPending()) {
      parser_->ProcessUnit(*entry);
      entry->Processed = true;
    }
    symbols_.PopScope();
    run.CollectPass = !run.CollectPass;
    run.WritePass = !run.CollectPass;
    Queue.ResetProcessed();
  }

  // A device or FIFO is the target as named: NUL.TXT was NUL on DOS too.
  if (!HasExtension(Settings.OutputFileName) && !IsStreamTarget(Settings.OutputHostPath)) {
    Settings.OutputFileName = WithDefaultExtension(Settings.OutputFileName, Settings.OutputExtension);
    if (!Settings.OutputHostPath.empty()) {
      Settings.OutputHostPath = WithDefaultExtension(Settings.OutputHostPath, Settings.OutputExtension);
    }
  }

  if (writer_->TopicCount() > 0) {
    run.CurrentTopic = std::move(run.ContentsTopic);
    run.CurrentTopic->WriteLine("Contents of " + BaseNamePart(Settings.OutputFileName) + " help file ");
    symbols_.PushScope(run.UnitListSymbol);
    parser_->WriteKindTable("Units:", UnitListKinds);
    symbols_.PopScope();
    writer_->IndexEntries->AddIndexEntry("Contents", Settings.OutputFileName, contents);
    run.CloseCurrentTopic();
  }

  console_ << '\n';
  // The text that the temporary store refused is lost: the file would be
  // incomplete, and its size is not known. The writer hands the store the
  // topics it still gathers as it answers, so that is asked first.
  const int lost = writer_->TextLost();
  if (storage_.StoreFailure().Error != 0) EndStoreFailureOrOutOfMemory();
  if (lost != 0) EndTextLost(lost);
  if (scanner_.LinesRead > 0) WriteStatistics();

  // Nothing is declared or looked up by name from here on: the writers
  // need the symbols, but not the scopes' orders by name.
  symbols_.ReleaseScopes();
  // Freed tables lie between blocks that stay; the file's sorts would take
  // fresh pages beside them.
  ReturnFreeMemory();
  if (writer_->TopicCount() > 0) {
    console_ << "Writing " << Settings.OutputFileName << "...\n";
    console_.flush();
    WriteHelpFile();
  }

  run.ContentsTopic.reset();
  run.CurrentTopic.reset();
  run.Writer = nullptr;
  // The writer's tables go with the driver; its temporary files go now.
  storage_.RemoveTemporaryFiles();

  if (run.UnitCount == 0) {
    console_.flush();
    // Files were named but none held a unit: a script must not take that for success.
    if (Settings.FileArguments) FatalError("No unit documented");
    ShowUsage();
  }
  console_ << "\rDone." << std::string(14, ' ') << '\n';
}

void RunDriver::WriteStatistics() {
  auto line = [this](const char* label, std::int64_t value) {
    std::string number = std::to_string(value);
    console_ << label << std::string(number.size() < 12 ? 12 - number.size() : 0, ' ') << number << '\n';
  };
  line("Source files: ", static_cast<std::uint16_t>(scanner_.FilesOpened) >> 1);
  line("Source lines: ", scanner_.LinesRead / 2);
  line("Topics:       ", writer_->TopicCount());
  line("Index entries:", writer_->IndexEntries->Count());
  line("Bytes of text:", writer_->TextSize());
  console_ << '\n';
}

void RunDriver::WriteHelpFile() {
  const std::string& target =
      Settings.OutputHostPath.empty() ? Settings.OutputFileName : Settings.OutputHostPath;
  if (IsStreamTarget(target)) {
    WriteIntoStream(target);
    return;
  }
  // The file is written under a unique name in the target's directory, so
  // that a failed run leaves no truncated file and the previous one intact.
  PendingFile pending(target);
  if (pending.Path().empty()) {
    console_.flush();
    FatalError("Cannot create " + Settings.OutputFileName + ": " + CreateErrorText(pending.Error()));
  }

  WriteHelpFileAt(pending.Path());
  if (int error = pending.Commit(); error != 0) FailWriting("Cannot create ", error);
}

void RunDriver::WriteIntoStream(const std::string& target) {
  // The formats seek back to fill in headers, so the file is completed in a
  // temporary file first; the target then receives it in one sequential copy
  // and gets nothing at all from a run that fails.
  std::unique_ptr<TempFile> temp;
  std::string dirs = HostTempList();
  while (!dirs.empty() && (!temp || temp->Handle() < 0)) temp = std::make_unique<TempFile>(NextTempDir(dirs));
  if (!temp || temp->Handle() < 0) {
    console_.flush();
    FatalError("Cannot create " + Settings.OutputFileName);
  }
  WriteHelpFileAt(temp->Path());

  int fd = HostOpen(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) FailWriting("Cannot create ", errno);
  std::vector<char> buffer(kOutputBufferSize);
  int error = 0;
  for (off_t offset = 0; error == 0;) {
    ssize_t n = ::pread(temp->Handle(), buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    offset += n;
    for (ssize_t done = 0; done < n && error == 0;) {
      ssize_t written = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (written >= 0) done += written;
      else if (errno != EINTR) error = errno;
    }
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) FailWriting("Error writing ", error);
}

void RunDriver::WriteHelpFileAt(const std::string& path) {
  std::unique_ptr<BufferedFileStream> out =
      BufferedFileStream::Open(path, BufferedFileStream::OpenMode::Update, kOutputBufferSize);
  if (!out) EndOutOfMemory();  // the output buffer, not the file
  if (out->Status() != StreamOk) {
    console_.flush();
    FatalError("Cannot create " + Settings.OutputFileName + ": " + CreateErrorText(out->ErrorInfo()));
  }
  WriteStatus status = writer_->WriteFile(std::move(out));
  if (status == WriteRefused) {
    console_.flush();
    FatalError("");
  }
  if (status != WriteComplete) {
    console_ << '\n';
    console_.flush();
    // Text the topic store lost is the store's failure, not the file's.
    if (writer_->TextLost() != 0) EndTextLost(status);
    FatalError("Error writing " + Settings.OutputFileName + ": " + SystemErrorText(status));
  }
}

void RunDriver::FailWriting(const char* what, int error) {
  console_ << '\n';
  console_.flush();
  FatalError(what + Settings.OutputFileName + ": " + SystemErrorText(DosErrorOf(error, kWriteFault)));
}

void RunDriver::ShowPercentComplete(std::int32_t done) {
  // The writers report every topic; only a terminal shows the percentage, so
  // only there is the clock read.
  if (!terminal_) return;
  std::uint32_t tick = TickCounter();
  if (tick <= ProgressNextTick) return;
  std::int32_t total = writer_ ? writer_->TopicCount() : 0;
  double percent = total > 0 ? static_cast<double>(done * 100) / total : 0.0;
  console_ << '\r' << static_cast<std::int64_t>(percent) << "% complete";
  console_.flush();
  ProgressNextTick = tick + 5;
}

void RunDriver::OutOfMemoryReport(RunExitState& state) {
  if (!state.RuntimeError || state.ExitCode != OutOfMemoryError) return;
  state.ErrorHandled = true;
  // What ran out was the temporary store (topic buffers go to disk when
  // memory, EMS and XMS are taken): its directory and reason say more.
  if (storage_.StoreFailure().Error != 0) {
    console_ << '\n' << ' ' << StoreFailureText(storage_.StoreFailure()) << '\n';
    console_.flush();
    state.ExitCode = 1;
    return;
  }
  ShowOutOfMemoryAdvice(console_, Settings.LinkBufferOnDisk);
}

std::string RunDriver::StoreFailureText(const TempStorage::Failure& failure) {
  return "Error writing the temporary store in " + failure.Directory + ": " + CreateErrorText(failure.Error);
}

void RunDriver::EndTextLost(int ioResult) {
  console_.flush();
  if (storage_.IoFailure().Error != 0) FatalError(StoreFailureText(storage_.IoFailure()));
  FatalError("Error writing the temporary store: " + SystemErrorText(static_cast<std::uint16_t>(ioResult)));
}

void RunDriver::EndStoreFailureOrOutOfMemory() {
  if (storage_.StoreFailure().Error == 0) EndOutOfMemory();
  console_.flush();
  FatalError(StoreFailureText(storage_.StoreFailure()));
}

void ShowOutOfMemoryAdvice(std::ostream& console, bool linkBufferOnDisk) {
  console << '\n'
          << "ERROR - Out of memory\n"
          << "  UNITDOCS has run out of memory for its symbol tables.\n"
          << "  The following changes may increase the available memory:\n"
          << "   - use the protected mode UNITDOCP.\n";
  if (!linkBufferOnDisk) console << "   - use the /L option to put the temporary buffer on disk.\n";
  console << "   - remove TSRs from memory, and free up as much EMS/XMS as \n"
          << "     possible\n"
          << "   - run UNITDOCP on a machine with more RAM.\n";
  console.flush();
}

}  // namespace unitdocs
