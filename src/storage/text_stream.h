#pragma once
// Line-oriented text I/O into and out of a stream.
//
// A TextFile is a text file variable of the kind a Pascal runtime keeps: a
// mode, a 128-byte buffer and a name. Bound to a TextStream (AssignTextStream)
// its buffer is delivered to the stream when it is full, flushed or closed,
// and the TextStream's own operations see the buffered bytes as written
// (GetPos counts them), so that text output and stream operations can be
// mixed freely.
//
// I/O errors end the run with a run-time error carrying the I/O result (5,
// 100, 101, 103, 104, 105 or 212), unless IoChecks is switched off; then the
// first result is kept for IoResult and later operations do nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "storage/stream_filter.h"

namespace unitdocs {

class TextStream;

class TextFile {
 public:
  enum Mode : std::uint8_t { ModeClosed, ModeInput, ModeOutput, ModeAppend };
  static constexpr std::size_t BufferSize = 128;

  TextFile() = default;
  /// Closes the file if it is open (an I/O error is not raised here).
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Opens for output at position 0; the stream is not shortened.
  void Rewrite();
  /// Opens for output at the end of the stream.
  void Append();
  /// Opens for input at position 0 (Pascal's Reset of a text file).
  void Reset();
  /// Delivers the buffer and flushes the stream, then closes the file.
  void Close();
  /// Delivers the buffer (output) to the stream now.
  void Flush();

  void Write(std::string_view text);
  void Write(char c);
  /// text, then CR LF.
  void WriteLine(std::string_view text = {});
  /// The next line without its end (CR LF, LF or a lone CR); false at the end
  /// of the text (the stream's end or a Ctrl-Z byte).
  bool ReadLine(std::string& line);
  /// True when no character is left to read.
  bool Eof();

  Mode GetMode() const { return mode_; }
  const std::string& Name() const { return name_; }
  /// Bytes in the buffer: written and not yet delivered (output), or read
  /// ahead and not yet consumed (input).
  std::size_t Buffered() const { return mode_ == ModeInput ? bufEnd_ - bufPos_ : bufPos_; }

  bool IoChecks = true;
  /// The I/O result of the first failed operation since the last call, and clears it.
  int IoResult();

 private:
  friend class TextStream;
  friend void AssignTextStream(TextFile& textFile, std::string_view name, TextStream& textStream);

  void Open(Mode mode);
  bool Ready(Mode wanted);
  void Fail(int ioResult);
  /// The device's in/out procedure: delivers (output) or refills (input) the buffer.
  bool InOut();
  int Peek();  // next byte or -1 at the end; refills the buffer

  Mode mode_ = ModeClosed;
  char buffer_[BufferSize] = {};
  std::size_t bufPos_ = 0;
  std::size_t bufEnd_ = 0;
  std::string name_;
  TextStream* device_ = nullptr;  // the stream the file is bound to
  int ioResult_ = 0;
};

/// Binds textFile to textStream: closes the text file bound to it before (an
/// I/O error there ends the run), leaves textFile closed with the first 79
/// characters of name, and makes it the stream's bound text.
void AssignTextStream(TextFile& textFile, std::string_view name, TextStream& textStream);

class TextStream : public StreamFilter {
 public:
  /// Owns base; its own text file is bound to it.
  TextStream(std::unique_ptr<Stream> base, std::string_view name);
  /// Borrows base. REQUIRES: base outlives the stream.
  TextStream(Stream& base, std::string_view name);
  /// Closes the bound text if it is open (errors stay in the status), then
  /// flushes the base.
  ~TextStream() override;

  /// The stream's own text file, bound at creation.
  TextFile& Text() { return textRecord_; }
  /// The text file bound now, or null.
  TextFile* BoundText() const { return boundText_; }

  /// Output: delivers the text buffer; input: moves the stream back to the
  /// first unread byte and empties the buffer. Then the base is flushed.
  void Flush() override;
  /// The stream position, counting the text buffer's bytes.
  std::int64_t GetPos() override;
  std::int64_t GetSize() override;
  void Read(void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  void Truncate() override;
  void Write(const void* buffer, std::size_t count) override;

 private:
  friend class TextFile;
  friend void AssignTextStream(TextFile& textFile, std::string_view name, TextStream& textStream);

  /// The I/O result for the stream's status.
  int IoResultOfStatus() const;
  /// Brings the stream to where the bound text stands: output delivered,
  /// input read ahead given back.
  void SyncText();
  // Device procedures of the bound text file.
  int DeviceOpen(TextFile& f);
  int DeviceRead(TextFile& f);
  int DeviceWrite(TextFile& f);
  int DeviceClose(TextFile& f);

  TextFile textRecord_;
  TextFile* boundText_ = nullptr;
};

}  // namespace unitdocs
