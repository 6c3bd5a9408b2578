/*
 * Exercises a text file bound to a stream that filters a memory stream, comparing what the text
 * side reports with what the base really holds. Output waits in the text buffer until it fills or
 * until a flush, close, size query or direct stream operation pushes it down. Input runs the other
 * way: bytes read ahead are handed back before the stream itself is used. The later tests cover
 * refused output and the rebinding of a stream to another text file.
 */
#include "storage/text_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/memory_stream.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

// Copies from byte 0 to the base's size, whatever its position, so text still waiting in a text
// buffer does not show.
std::string Content(MemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Buffer()), static_cast<std::size_t>(m.GetSize()));
}

TEST(TextStream, ALineWrittenAndClosedLandsInTheStream) {
  auto m = MemoryStream::Create(1000);
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Rewrite();
  f.WriteLine("ABC");
  EXPECT_EQ(m->GetSize(), 0);  // still in the text buffer
  f.Close();
  EXPECT_EQ(Content(*m), "ABC\r\n");
}

TEST(TextStream, PositionCountsTheBufferedBytes) {
  auto m = MemoryStream::Create(1000);
  m->Write("0123456789", 10);
  m->Seek(0);
  TextStream ts(*m, "");
  ts.Text().Append();
  ts.Text().Write("abcdefghij");
  EXPECT_EQ(ts.Text().Buffered(), 10u);
  // 10 bytes in the base plus 10 in the buffer; the query itself delivers nothing, as the base's
  // own position stays at 10.
  EXPECT_EQ(ts.GetPos(), 20);
  EXPECT_EQ(m->GetPos(), 10);
  EXPECT_EQ(ts.GetSize(), 20);  // the size delivers the buffer first
  EXPECT_EQ(m->GetSize(), 20);
}

TEST(TextStream, RewriteStartsAtZeroWithoutShorteningAppendAtTheEnd) {
  auto m = MemoryStream::Create(1000);
  m->Write("0123456789", 10);
  m->Seek(0);
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Rewrite();
  f.Write("ab");
  f.Close();
  // Only the first two bytes are overwritten; the other eight survive because opening for output
  // keeps the old size.
  EXPECT_EQ(Content(*m), "ab23456789");
  f.Append();
  f.Write("Z");
  f.Close();
  EXPECT_EQ(Content(*m), "ab23456789Z");
}

// The stream's reads see the text still in the buffer; a view of the base
// would not, so the stream gives none.
TEST(TextStream, ViewsNoBytesThatTheBufferHidesFromTheBase) {
  auto m = MemoryStream::Create(1000);
  m->Write("0123456789", 10);
  m->Seek(0);
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Rewrite();
  f.Write("ab");
  // Taken while "ab" is still buffered and the base holds "01". A null view passes, but a view
  // that shows the base's old bytes does not.
  const std::uint8_t* view = ts.View(0, 2);
  const std::string viewed = view != nullptr ? std::string(reinterpret_cast<const char*>(view), 2) : "";
  ts.Seek(0);
  char read[2];
  ts.Read(read, 2);
  ASSERT_EQ(std::string(read, 2), "ab");
  if (view != nullptr) {
    EXPECT_EQ(viewed, "ab");
  }
}

TEST(TextStream, LongTextAndStreamWritesInterleaveInOrder) {
  auto m = MemoryStream::Create(2000);
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Rewrite();
  std::string line(300, 'x');
  f.WriteLine(line);
  // 300 characters plus CR LF, counted alike whether delivered or still in the 128-byte buffer.
  EXPECT_EQ(ts.GetPos(), 302);
  f.Write("head:");
  ts.Write("<raw>", 5);  // direct stream output sees the text first
  f.WriteLine("tail");
  f.Close();
  EXPECT_EQ(Content(*m), line + "\r\nhead:<raw>tail\r\n");
}

TEST(TextStream, ReadsLinesWithAnyLineEnd) {
  std::string text = "one\r\ntwo\nthree\rfour\r\n\x1Aignored";
  auto m = MemoryStream::CreateOver(text.data(), static_cast<std::uint16_t>(text.size()));
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Reset();
  std::string line;
  std::vector<std::string> lines;
  while (f.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_TRUE(f.Eof());
  f.Close();

  f.Reset();
  f.ReadLine(line);
  // "one" and its CR LF take 5 bytes, so the next unread byte is the "t" of "two".
  EXPECT_EQ(ts.GetPos(), 5);  // read-ahead does not count
  char c;
  ts.Read(&c, 1);              // and is given back before a stream read
  EXPECT_EQ(c, 't');
}

TEST(TextStream, AStreamThatRefusesTheTextEndsTheRunWithAnIoError) {
  auto m = MemoryStream::Create(100);
  TextStream ts(*m, "");
  TextFile& f = ts.Text();
  f.Rewrite();
  try {
    // 200 bytes overflow the 128-byte buffer, so delivery to the 100-byte stream happens inside
    // this call.
    f.Write(std::string(200, 'y'));
    FAIL() << "no I/O error";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode(), 101);
    EXPECT_TRUE(end.IsRuntimeError());
  }
  f.IoChecks = false;
  f.Write("more");
  f.Flush();  // the failure shows when the buffer is delivered
  EXPECT_EQ(f.IoResult(), 101);
  EXPECT_EQ(f.IoResult(), 0);
}

TEST(TextStream, BindingAnotherTextClosesTheFirstDestroyingClosesTheBound) {
  auto m = MemoryStream::Create(100);
  {
    TextStream ts(*m, "");
    ts.Text().Rewrite();
    ts.Text().Write("first ");
    TextFile other;
    AssignTextStream(other, "other", ts);
    EXPECT_EQ(ts.Text().GetMode(), TextFile::ModeClosed);
    EXPECT_EQ(Content(*m), "first ");
    EXPECT_EQ(ts.BoundText(), &other);
    other.Append();
    other.Write("second");
    // Declared after the stream and so destroyed before it, which lets its closing "!" reach a
    // stream that still exists.
    TextFile third;
    AssignTextStream(third, "", ts);
    EXPECT_EQ(Content(*m), "first second");
    third.Append();
    third.Write("!");
  }
  EXPECT_EQ(Content(*m), "first second!");
}

}  // namespace
}  // namespace unitdocs
