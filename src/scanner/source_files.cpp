// The include stack and the line reader of the scanner.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/host_files.h"
#include "platform/host_io.h"
#include "scanner/scanner.h"
#include "util/errors.h"
#include "util/strings.h"

namespace unitdocs {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr std::size_t kMaxRawLine = 255;  // the rest of a longer line is skipped

// An open or close that fails for no reason of its own is "access denied".
constexpr std::uint16_t kAccessDenied = 5;

constexpr int kDiskReadError = 100;

// The high bit of each byte of word that is below n (n at most 128) is set
// in the result. A borrow only runs on from such a byte, so the lowest bit
// set is exact: it marks the first of them in memory order on a
// little-endian host.
inline std::uint64_t BytesBelow(std::uint64_t word, unsigned char n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return (word - kOnes * n) & ~word & kHighs;
}

// The first CR, LF or Ctrl-Z in [p, end), or end; tab is set when a tab
// lies before it. Eight bytes are passed at a time while none of them is a
// control character up to Ctrl-Z (which those, and the tab, all are); in a
// word that holds one, the first is found at once.
const char* FindLineEnd(const char* p, const char* end, bool& tab) {
#if defined(__SSE2__)
  // Sixteen bytes at a time where the host compares them at once: a byte is
  // a control character up to Ctrl-Z when it is its own minimum with Ctrl-Z.
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto controls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, ctrlZ), bytes)));
    for (; controls != 0; controls &= controls - 1) {
      const char* at = p + std::countr_zero(controls);
      const char c = *at;
      if (c == '\r' || c == '\n' || c == kCtrlZ) return at;
      if (c == '\t') tab = true;
    }
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t controls = BytesBelow(word, kCtrlZ + 1);
      if (controls == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(controls) >> 3;
      const char c = *p;
      if (c == '\r' || c == '\n' || c == kCtrlZ) return p;
      if (c == '\t') tab = true;
      ++p;
    }
  }
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n' || c == kCtrlZ) return p;
    if (c == '\t') tab = true;
  }
  return p;
}

}  // namespace

void Scanner::OpenSourceFile(std::string_view name) {
  // Names shown in reports and on the progress line are the host paths opened.
  OpenFrame(paths_->Resolve(name), nullptr, name);
}

void Scanner::OpenSourceText(std::string_view name, std::string_view text) {
  OpenFrame(std::string(name), std::make_unique<std::string>(text));
}

void Scanner::OpenFrame(std::string name, std::unique_ptr<std::string> text, std::string_view dosName) {
  if (FileDepth > 0) {
    FileFrame& outer = *frames_[FileDepth - 1];
    outer.SavedLineNumber = LineNumber;
    outer.SavedLineStart = lineStart_;
    outer.SavedLinePos = LinePos;
    outer.SavedTokenColumn = TokenColumn;
    outer.SavedInComment = InComment;
    outer.SavedIsInclude = IsIncludeFile;
    outer.Buffer.swap(buffer_);
    outer.SavedBufferPos = bufferPos_;
    outer.SavedBufferLength = bufferLength_;
    outer.SavedBufferOffset = bufferOffset_;
    outer.SavedFileEnded = fileEnded_;
    outer.SavedPrefetched = prefetched_;
  }
  ++FilesOpened;
  ++FileDepth;
  if (FileDepth > MaxFileDepth) SourceError(ErrorNestedFiles);
  auto& slot = frames_[FileDepth - 1];
  if (!slot) {
    slot.reset(new (std::nothrow) FileFrame);
    if (!slot) SystemError(203);
  }
  slot->Text = std::move(text);
  if (buffer_.empty()) buffer_.swap(slot->Buffer);  // the spare buffer of this depth, if any
  if (buffer_.size() != kReadBufferSize) {
    try {
      buffer_.resize(kReadBufferSize);
    } catch (const std::bad_alloc&) {
      SystemError(203);
    }
  }
  prefetched_ = kNothingRead;
  ReopenFile(*slot, name, dosName, true);
  bufferOffset_ = 0;
  bufferPos_ = 0;
  bufferLength_ = 0;
  fileEnded_ = false;
  lineStart_ = 0;
  SourceName = name;
  slot->Name = std::move(name);
  IsIncludeFile = false;
  // A directive whose comment goes on past its line opens its file before the
  // comment ends; the new file starts outside any comment, and the rest of
  // the comment is read when the including file resumes.
  InComment = false;
  LineNumber = 0;
  LinePos = 0;
  TokenColumn = 1;
  line_ = {};
  lineLength_ = 0;
  NextUpdateTick = 0;
  if (ShowProgress) {
    ClearProgressLine();
    WriteProgress(SourceName);
    ShowRedrawCount(1);
  }
}

bool Scanner::TryOpen(FileFrame& frame, const std::string& name, int& dosError, bool readFirstBlock) {
  if (maxOpenFiles_ > 0 && openFileCount_ >= maxOpenFiles_) {
    dosError = 4;
    return false;
  }
  int fd;
  do {
    fd = HostOpen(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    dosError = DosErrorOf(errno, kAccessDenied);
    return false;
  }
  if (readFirstBlock) {
    // A directory opens, but refuses to be read; and a new file is read
    // anyway, so its first block is read now in place of asking what it is.
    ssize_t n;
    do {
      n = ::read(fd, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EISDIR) {
      ::close(fd);
      dosError = 5;
      return false;
    }
    prefetched_ = n < 0 ? kReadFailed : n;
  } else {
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      dosError = 5;
      return false;
    }
  }
  frame.Handle = fd;
  ++openFileCount_;
  return true;
}

void Scanner::ReopenFile(FileFrame& frame, std::string& name, std::string_view dosName, bool readFirstBlock) {
  if (frame.Text) {
    frame.IsOpen = true;
    return;
  }
  for (;;) {
    int dosError = 0;
    if (TryOpen(frame, name, dosError, readFirstBlock)) break;
    // The folder listing the name was resolved from may be older than a
    // rename or removal in the folder.
    if ((dosError == 2 || dosError == 3) && !dosName.empty()) {
      std::string again = paths_->ResolveAfresh(dosName);
      dosName = {};
      if (again != name) {
        name = std::move(again);
        continue;
      }
    }
    // The file asking for this one, if any, is the frame below it.
    if (dosError != 4) OpenFailed(dosError, name, FileDepth > 1);
    // Out of handles: close the outer files; they are reopened by name when
    // reading returns to them.
    bool closedAny = false;
    for (int depth = 1; depth < FileDepth; ++depth) {
      FileFrame* outer = frames_[depth - 1].get();
      if (outer && outer->IsOpen && !outer->Text) {
        CloseFrameFile(*outer, true);
        closedAny = true;
      }
    }
    if (!closedAny) OpenFailed(4, name, FileDepth > 1);
  }
  frame.IsOpen = true;
}

void Scanner::CloseFrameFile(FileFrame& frame, bool checkResult) {
  frame.IsOpen = false;
  if (frame.Handle < 0) return;
  int result = ::close(frame.Handle);
  int error = errno;
  frame.Handle = -1;
  --openFileCount_;
  if (checkResult && result != 0 && error != EINTR) CheckIO(DosErrorOf(error, kAccessDenied));
}

void Scanner::CloseSourceFile() {
  if (FileDepth == 0) return;
  if (ShowProgress) {
    ShowLineCount(LineNumber);
    EndProgressLine();
  }
  LinesRead += LineNumber;
  FileFrame& frame = *frames_[FileDepth - 1];
  CloseFrameFile(frame, true);
  frame.Text.reset();
  if (ReleaseFileNames) std::string().swap(frame.Name);
  --FileDepth;
  prefetched_ = kNothingRead;
  if (FileDepth == 0) {
    SourceName.clear();
    line_ = {};
    lineLength_ = 0;
    LinePos = 0;
    return;
  }
  FileFrame& top = *frames_[FileDepth - 1];
  // The closed file's buffer stays with its depth for the next file there.
  frame.Buffer.swap(buffer_);
  buffer_.swap(top.Buffer);
  bufferPos_ = top.SavedBufferPos;
  bufferLength_ = top.SavedBufferLength;
  bufferOffset_ = top.SavedBufferOffset;
  fileEnded_ = top.SavedFileEnded;
  prefetched_ = top.SavedPrefetched;
  if (!top.IsOpen) {
    ReopenFile(top, top.Name);
    SeekCurrent(top.SavedLineStart);
  } else if (top.SavedLineStart >= bufferOffset_ && top.SavedLineStart - bufferOffset_ <= bufferLength_) {
    // The line that held the directive is still in the buffer.
    bufferPos_ = static_cast<std::size_t>(top.SavedLineStart - bufferOffset_);
    fileEnded_ = false;
  } else {
    SeekCurrent(top.SavedLineStart);
  }
  LineNumber = top.SavedLineNumber;
  SourceName = top.Name;
  // The line that held the include directive is read again.
  ReadSourceLine();
  LinePos = top.SavedLinePos;
  TokenColumn = top.SavedTokenColumn;
  InComment = top.SavedInComment;
  IsIncludeFile = top.SavedIsInclude;
  if (ShowProgress) {
    WriteProgress(SourceName);
    ShowRedrawCount(LineNumber);
  }
}

void Scanner::SeekCurrent(std::uint64_t offset) {
  FileFrame& frame = *frames_[FileDepth - 1];
  if (frame.Text) {
    if (offset > frame.Text->size()) SourceError(ErrorSeekSource);
  } else if (::lseek(frame.Handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    SourceError(ErrorSeekSource);
  }
  bufferOffset_ = offset;
  bufferPos_ = 0;
  bufferLength_ = 0;
  fileEnded_ = false;
  prefetched_ = kNothingRead;
}

bool Scanner::FillBuffer() {
  bufferOffset_ += bufferLength_;
  bufferPos_ = 0;
  bufferLength_ = 0;
  if (FileDepth == 0) return false;
  FileFrame& frame = *frames_[FileDepth - 1];
  if (frame.Text) {
    if (bufferOffset_ < frame.Text->size()) {
      bufferLength_ = std::min<std::size_t>(buffer_.size(), frame.Text->size() - bufferOffset_);
      std::memcpy(buffer_.data(), frame.Text->data() + bufferOffset_, bufferLength_);
    }
    return bufferLength_ > 0;
  }
  ssize_t n = prefetched_;
  prefetched_ = kNothingRead;
  if (n == kNothingRead) {
    do {
      n = ::read(frame.Handle, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) CheckIO(kDiskReadError);
  bufferLength_ = static_cast<std::size_t>(n);
  return n > 0;
}

bool Scanner::AtEndOfFile() {
  if (FileDepth == 0 || fileEnded_) return true;
  if (bufferPos_ == bufferLength_) {
    // The next block replaces the buffer the current line may lie in, and
    // an end of file found now is reported with that line.
    const std::less<const char*> before;
    if (!before(line_.data(), buffer_.data()) && before(line_.data(), buffer_.data() + buffer_.size())) {
      lineCopy_.assign(line_);
      line_ = lineCopy_;
    }
    if (!FillBuffer()) {
      fileEnded_ = true;
      return true;
    }
  }
  if (buffer_[bufferPos_] == kCtrlZ) {
    fileEnded_ = true;
    return true;
  }
  return false;
}

void Scanner::ReadSourceLine() {
  lineStart_ = bufferOffset_ + bufferPos_;
  lineCopy_.clear();
  bool tab = false;
  const int tabSize = static_cast<std::uint8_t>(TabSize);
  const bool expandTabs = ExpandTabs && tabSize != 0;
  // A line ends at LF, CR LF or a lone CR; a Ctrl-Z ends the file. Before
  // each read the line is the copy as far as it goes: a read that fails
  // reports it, and the read replaces the block the last line may lie in.
  for (;;) {
    if (bufferPos_ == bufferLength_) {
      line_ = lineCopy_;
      if (!FillBuffer()) break;
    }
    const char* start = buffer_.data() + bufferPos_;
    const char* end = buffer_.data() + bufferLength_;
    const char* p = FindLineEnd(start, end, tab);
    const auto length = static_cast<std::size_t>(p - start);
    // A line that lies whole in the buffer, ends in a CR, is short enough
    // and has no tab to expand is read where it lies; the byte after the CR
    // is in the buffer too, so that no read replaces the line.
    if (lineCopy_.empty() && end - p >= 2 && *p == '\r' && length <= MaxLineLength && !(tab && expandTabs)) {
      bufferPos_ += length + (p[1] == '\n' ? 2 : 1);
      line_ = std::string_view(start, length + 1);
      lineLength_ = static_cast<int>(length + 1);
      LinePos = 1;
      TokenColumn = 1;
      return;
    }
    std::size_t room = kMaxRawLine - lineCopy_.size();
    lineCopy_.append(start, std::min(length, room));
    bufferPos_ += length;
    if (p == end) continue;
    if (*p == kCtrlZ) break;
    ++bufferPos_;
    if (*p == '\r') {
      if (bufferPos_ == bufferLength_) {
        line_ = lineCopy_;
        FillBuffer();
      }
      if (bufferPos_ < bufferLength_ && buffer_[bufferPos_] == '\n') ++bufferPos_;
    }
    break;
  }
  if (expandTabs && tab && lineCopy_.find('\t') != std::string::npos) {
    DetabLineInto(lineCopy_, tabSize, rawLine_);
    lineCopy_.swap(rawLine_);
  }
  if (lineCopy_.size() > MaxLineLength) {
    line_ = lineCopy_;
    lineLength_ = 0;
    LinePos = 0;
    TokenColumn = static_cast<int>(lineCopy_.size());
    SourceError(ErrorLineTooLong);
  }
  lineCopy_.push_back('\r');
  line_ = lineCopy_;
  lineLength_ = static_cast<int>(lineCopy_.size());
  LinePos = 1;
  TokenColumn = 1;
}

void Scanner::AdvanceLine() {
  while (LinePos > lineLength_) {
    ++LineNumber;
    // Only a terminal shows the redrawn count, so only there is the clock
    // read for every line.
    if (ConsoleIsTerminal()) {
      std::uint32_t tick = TickCounter ? TickCounter() : 0;
      if (tick >= NextUpdateTick) {
        if (ShowProgress) ShowRedrawCount(LineNumber);
        NextUpdateTick = tick + 5;
      }
    }
    if (AtEndOfFile()) {
      if (IsIncludeFile && FileDepth > 1) {
        CloseSourceFile();
        ++LinePos;
      } else {
        SourceError(ErrorUnexpectedEof);
      }
    } else {
      ReadSourceLine();
    }
  }
}

void Scanner::ShowRedrawCount(std::uint32_t n) {
  // Logs get the name and the final count only.
  if (ConsoleIsTerminal()) ShowLineCount(n);
}

std::string Scanner::HeapString(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::bad_alloc&) {
    SystemError(203);
  }
}

}  // namespace unitdocs
