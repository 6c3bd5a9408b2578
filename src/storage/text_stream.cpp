/*
 * Runs a buffered text file on top of a stream and keeps the two in step. The file's opening,
 * refills, deliveries and closing go to the stream's Device functions, which return an I/O result
 * that Fail turns into a run end or stores. In the other direction, the stream's reads, writes,
 * seeks, truncation and flush call SyncText before they touch the base. File and stream point at
 * each other through device_ and boundText_, and both destructors clear that link.
 */
#include "storage/text_stream.h"

#include <algorithm>
#include <cstring>

#include "util/run_end.h"

namespace unitdocs {

namespace {

// I/O results of the text-file runtime.
constexpr int kIoDiskRead = 100;
constexpr int kIoDiskWrite = 101;
constexpr int kIoNotAssigned = 102;
constexpr int kIoNotOpen = 103;
constexpr int kIoNotOpenForInput = 104;
constexpr int kIoNotOpenForOutput = 105;
constexpr char kCtrlZ = 0x1A;

}  // namespace

// TextFile

TextFile::~TextFile() {
  if (mode_ != ModeClosed && device_ != nullptr) {
    IoChecks = false;  // no run end from a destructor; the stream keeps its status
    // Close returns at once while a result is pending, so it is cleared first or the last buffered
    // bytes would be lost.
    ioResult_ = 0;
    Close();
  }
  // A file that was replaced as the bound text still has device_ set, so it must not unbind its
  // successor.
  if (device_ != nullptr && device_->boundText_ == this) device_->boundText_ = nullptr;
}

void TextFile::Fail(int ioResult) {
  if (IoChecks) RunError(ioResult);
  if (ioResult_ == 0) ioResult_ = ioResult;
}

int TextFile::IoResult() {
  int result = ioResult_;
  ioResult_ = 0;
  return result;
}

bool TextFile::Ready(Mode wanted) {
  if (ioResult_ != 0) return false;
  if (device_ == nullptr || mode_ == ModeClosed) {
    Fail(kIoNotOpen);
    return false;
  }
  if (mode_ != wanted) {
    Fail(wanted == ModeInput ? kIoNotOpenForInput : kIoNotOpenForOutput);
    return false;
  }
  return true;
}

void TextFile::Open(Mode mode) {
  if (ioResult_ != 0) return;
  if (device_ == nullptr) {
    Fail(kIoNotAssigned);
    return;
  }
  if (mode_ != ModeClosed) Close();
  // DeviceOpen reads the mode to pick the start position and changes ModeAppend to ModeOutput, so
  // it is set before the call.
  mode_ = mode;
  bufPos_ = 0;
  bufEnd_ = 0;
  if (int rc = device_->DeviceOpen(*this); rc != 0) {
    mode_ = ModeClosed;
    Fail(rc);
  }
}

void TextFile::Rewrite() { Open(ModeOutput); }
void TextFile::Append() { Open(ModeAppend); }
void TextFile::Reset() { Open(ModeInput); }

bool TextFile::InOut() {
  int rc = mode_ == ModeInput ? device_->DeviceRead(*this) : device_->DeviceWrite(*this);
  if (rc != 0) {
    Fail(rc);
    return false;
  }
  return true;
}

void TextFile::Flush() {
  if (Ready(ModeOutput) && bufPos_ > 0) InOut();
}

void TextFile::Close() {
  if (ioResult_ != 0) return;
  if (device_ == nullptr || mode_ == ModeClosed) {
    Fail(kIoNotOpen);
    return;
  }
  // A failed delivery has already gone through Fail, so the close result is reported only after a
  // good one. With IoChecks off the device is closed either way.
  bool delivered = mode_ != ModeOutput || bufPos_ == 0 || InOut();
  int rc = device_->DeviceClose(*this);
  mode_ = ModeClosed;
  bufPos_ = 0;
  bufEnd_ = 0;
  if (delivered && rc != 0) Fail(rc);
}

void TextFile::Write(std::string_view text) {
  if (!Ready(ModeOutput)) return;
  while (!text.empty()) {
    // Text longer than the room left goes in pieces: of 300 bytes into an empty buffer, 128 and
    // 128 are delivered and 44 stay.
    if (bufPos_ == BufferSize && !InOut()) return;
    std::size_t n = std::min(text.size(), BufferSize - bufPos_);
    std::memcpy(buffer_ + bufPos_, text.data(), n);
    bufPos_ += n;
    text.remove_prefix(n);
  }
  // The buffer is delivered when full, not after each statement, so that
  // line-by-line output costs one stream call per 128 bytes.
  if (bufPos_ == BufferSize) InOut();
}

void TextFile::Write(char c) { Write(std::string_view(&c, 1)); }

void TextFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

int TextFile::Peek() {
  if (bufPos_ == bufEnd_ && !InOut()) return -1;
  if (bufPos_ == bufEnd_) return -1;
  // Going through unsigned char keeps byte FFh at 255, apart from the -1 for the end.
  return static_cast<unsigned char>(buffer_[bufPos_]);
}

bool TextFile::Eof() {
  if (!Ready(ModeInput)) return true;
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  if (Eof()) return false;
  for (;;) {
    int c = Peek();
    // A last line without a line end still counts as a line. Ctrl-Z is not consumed, so the next
    // call stops at it in Eof.
    if (c < 0 || c == kCtrlZ) return true;
    ++bufPos_;
    if (c == '\n') return true;
    if (c == '\r') {
      // Peek may refill here, so a CR as the last byte of one buffer still pairs with an LF at the
      // start of the next.
      if (Peek() == '\n') ++bufPos_;
      return true;
    }
    line += static_cast<char>(c);
  }
}

void AssignTextStream(TextFile& textFile, std::string_view name, TextStream& textStream) {
  if (textStream.boundText_ != nullptr && textStream.boundText_->mode_ != TextFile::ModeClosed) {
    textStream.boundText_->Close();
  }
  if (textFile.mode_ != TextFile::ModeClosed && textFile.device_ != nullptr) textFile.Close();
  if (textFile.device_ != nullptr && textFile.device_->boundText_ == &textFile) {
    textFile.device_->boundText_ = nullptr;
  }
  textFile.mode_ = TextFile::ModeClosed;
  textFile.bufPos_ = 0;
  textFile.bufEnd_ = 0;
  textFile.name_ = std::string(name.substr(0, 79));
  textFile.device_ = &textStream;
  textStream.boundText_ = &textFile;
}

// TextStream

TextStream::TextStream(std::unique_ptr<Stream> base, std::string_view name)
    : StreamFilter(std::move(base)) {
  AssignTextStream(textRecord_, name, *this);
}

TextStream::TextStream(Stream& base, std::string_view name) : StreamFilter(base) {
  AssignTextStream(textRecord_, name, *this);
}

TextStream::~TextStream() {
  if (boundText_ != nullptr) {
    if (boundText_->mode_ != TextFile::ModeClosed) {
      boundText_->IoChecks = false;  // no run end from a destructor
      boundText_->ioResult_ = 0;
      boundText_->Close();
    }
    // The close above runs while StreamFilter still has its base. Clearing device_ then keeps a
    // file that outlives the stream from reaching it.
    boundText_->device_ = nullptr;
  }
}

int TextStream::IoResultOfStatus() const {
  int s = Status();
  if (s == StreamBaseError || s == StreamSecondBaseError) s = ErrorInfo();
  switch (s) {
    case StreamOk: return 0;
    case StreamReadError: return kIoDiskRead;
    case StreamWriteError: return kIoDiskWrite;
    case StreamGetError:
    case StreamPutError: return 212;
    default: return 5;  // access denied, also for access and creation errors
  }
}

int TextStream::DeviceOpen(TextFile& f) {
  if (f.mode_ == TextFile::ModeAppend) {
    StreamFilter::Seek(StreamFilter::GetSize());
    f.mode_ = TextFile::ModeOutput;
  } else {
    StreamFilter::Seek(0);  // output does not shorten the stream
  }
  return IoResultOfStatus();
}

int TextStream::DeviceRead(TextFile& f) {
  f.bufPos_ = 0;
  f.bufEnd_ = 0;
  if (Status() == StreamOk) {
    std::int64_t left = StreamFilter::GetSize() - StreamFilter::GetPos();
    // Asks for no more than is left: a 302-byte stream is read as 128, 128 and 46 bytes. At the
    // end n is 0 with result 0, which Peek takes as the end of the text.
    std::size_t n = static_cast<std::size_t>(
        std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(TextFile::BufferSize)));
    StreamFilter::Read(f.buffer_, n);
    if (Status() == StreamOk) f.bufEnd_ = n;
  }
  return IoResultOfStatus();
}

int TextStream::DeviceWrite(TextFile& f) {
  if (Status() == StreamOk) {
    // The qualified call is needed: TextStream::Write would run SyncText, which flushes this same
    // buffer and comes back here without end.
    StreamFilter::Write(f.buffer_, f.bufPos_);
    f.bufPos_ = 0;
  }
  return IoResultOfStatus();
}

int TextStream::DeviceClose(TextFile&) {
  StreamFilter::Flush();
  return IoResultOfStatus();
}

void TextStream::SyncText() {
  if (boundText_ == nullptr) return;
  TextFile& f = *boundText_;
  if (f.mode_ == TextFile::ModeOutput) {
    f.Flush();
  } else if (f.mode_ == TextFile::ModeInput && f.bufEnd_ > f.bufPos_) {
    // Give back what was read ahead, so the stream stands at the first unread byte.
    StreamFilter::Seek(StreamFilter::GetPos() - static_cast<std::int64_t>(f.bufEnd_ - f.bufPos_));
    f.bufPos_ = 0;
    f.bufEnd_ = 0;
  }
}

void TextStream::Flush() {
  SyncText();
  StreamFilter::Flush();
}

std::int64_t TextStream::GetPos() {
  std::int64_t pos = StreamFilter::GetPos();
  if (boundText_ != nullptr && Status() == StreamOk) {
    if (boundText_->mode_ == TextFile::ModeInput) {
      // With 29 bytes read ahead and 5 consumed, the base stands at 29 and the result is 29 - 24 =
      // 5.
      pos -= static_cast<std::int64_t>(boundText_->bufEnd_ - boundText_->bufPos_);
    } else if (boundText_->mode_ == TextFile::ModeOutput) {
      pos += static_cast<std::int64_t>(boundText_->bufPos_);
    }
  }
  return pos;
}

std::int64_t TextStream::GetSize() {
  // Buffered bytes may overwrite old ones instead of lengthening the stream, so bufPos_ cannot
  // just be added; delivering them settles the size.
  if (boundText_ != nullptr && boundText_->mode_ == TextFile::ModeOutput) boundText_->Flush();
  return StreamFilter::GetSize();
}

void TextStream::Read(void* buffer, std::size_t count) {
  SyncText();
  StreamFilter::Read(buffer, count);
}

void TextStream::Seek(std::int64_t position) {
  // Empties the read-ahead too; otherwise the text would go on with bytes from before the move.
  SyncText();
  StreamFilter::Seek(position);
}

void TextStream::Truncate() {
  SyncText();
  StreamFilter::Truncate();
}

void TextStream::Write(const void* buffer, std::size_t count) {
  SyncText();
  StreamFilter::Write(buffer, count);
}

}  // namespace unitdocs
