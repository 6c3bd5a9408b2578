#include "writers/base/gathering_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "writers/base/writer_test_support.h"

namespace unitdocs {
namespace {

std::string Piece(std::size_t n) {
  std::string piece;
  for (std::size_t i = 0; i < n; ++i) piece += static_cast<char>('a' + (n + i) % 26);
  return piece;
}

// Pieces of every size from 0 to 40, put and written in turn, across the end
// of buffers of several sizes (0: every byte goes straight on): the base gets
// them whole and in order, and the position and size are right at each step.
TEST(GatheringStream, PiecesOfEverySizeReachTheBaseInOrder) {
  for (std::size_t capacity : {0u, 1u, 7u, 16u, 64u}) {
    std::string bytes = "head";  // the base holds bytes already and stands at their end
    auto base = std::make_unique<StringStream>(bytes);
    base->Seek(4);
    GatheringStream gathering(std::move(base), nullptr, capacity);
    std::string expected = "head";
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::string piece = Piece(n);
      if (n % 2 == 0) {
        gathering.Put(piece.data(), n);
      } else {
        gathering.Write(piece.data(), n);
      }
      expected += piece;
      EXPECT_EQ(gathering.GetPos(), static_cast<std::int64_t>(expected.size())) << capacity << " " << n;
      EXPECT_EQ(gathering.GetSize(), static_cast<std::int64_t>(expected.size())) << capacity << " " << n;
    }
    gathering.Flush();
    EXPECT_EQ(bytes, expected) << capacity;
    EXPECT_EQ(gathering.Status(), StreamOk);
  }
}

// The position and size of a base that was given nothing are its own; once
// it moves, what it holds and what is gathered count together.
TEST(GatheringStream, PositionAndSizeBeforeAndAfterTheBaseMoves) {
  std::string bytes = "0123456789";
  auto base = std::make_unique<StringStream>(bytes);
  base->Seek(3);
  GatheringStream gathering(std::move(base), nullptr, 16);
  gathering.Put("ab", 2);
  EXPECT_EQ(gathering.GetPos(), 5);
  EXPECT_EQ(gathering.GetSize(), 10);
  EXPECT_EQ(bytes, "0123456789");
  gathering.Seek(9);
  EXPECT_EQ(bytes, "012ab56789");
  gathering.Put("XYZ", 3);
  EXPECT_EQ(gathering.GetPos(), 12);
  EXPECT_EQ(gathering.GetSize(), 12);
  gathering.Flush();
  EXPECT_EQ(bytes, "012ab5678XYZ");
}

// Only bytes that the base never saw move whole; after that the stream is
// empty and at its start again.
TEST(GatheringStream, MovesWholeOnlyWhatTheBaseNeverSaw) {
  std::string bytes;
  std::string moved;
  StringStream to(moved);
  GatheringStream untouched(std::make_unique<StringStream>(bytes), nullptr, 16);
  untouched.Put("abc", 3);
  EXPECT_TRUE(untouched.MoveWholeTo(to));
  EXPECT_EQ(moved, "abc");
  EXPECT_EQ(untouched.GetPos(), 0);
  EXPECT_EQ(untouched.GetSize(), 0);
  untouched.Flush();
  EXPECT_EQ(bytes, "");

  GatheringStream seeked(std::make_unique<StringStream>(bytes), nullptr, 16);
  seeked.Seek(0);
  seeked.Put("x", 1);
  EXPECT_FALSE(seeked.MoveWholeTo(to));
  EXPECT_EQ(moved, "abc");
  seeked.Flush();
  EXPECT_EQ(bytes, "x");
}

// Bytes read from a source straight into the buffer, more than it holds.
TEST(GatheringStream, GatherFromReadsTheSourceIntoTheBuffer) {
  std::string sourceBytes = Piece(40) + Piece(37);
  for (std::size_t capacity : {0u, 5u, 16u, 200u}) {
    StringStream source(sourceBytes);
    source.Seek(3);
    std::string bytes;
    GatheringStream gathering(std::make_unique<StringStream>(bytes), nullptr, capacity);
    gathering.Put("<", 1);
    gathering.GatherFrom(source, 70);
    gathering.Put(">", 1);
    gathering.Flush();
    EXPECT_EQ(bytes, "<" + sourceBytes.substr(3, 70) + ">") << capacity;
  }
}

// A base that notes the size of every write it is given.
class NotingStream : public StringStream {
 public:
  NotingStream(std::string& bytes, std::vector<std::size_t>& writes) : StringStream(bytes), writes_(writes) {}
  void Write(const void* buffer, std::size_t count) override {
    writes_.push_back(count);
    StringStream::Write(buffer, count);
  }

 private:
  std::vector<std::size_t>& writes_;
};

// Bytes from memory are gathered as GatherFrom gathers those it reads: the
// base is given the same bytes in the same writes.
TEST(GatheringStream, GatherBytesGivesTheBaseWhatGatherFromGives) {
  const std::string sourceBytes = Piece(40) + Piece(37);
  for (std::size_t capacity : {0u, 5u, 16u, 200u}) {
    std::string fromBytes, fromSource;
    std::vector<std::size_t> writesFromBytes, writesFromSource;
    {
      GatheringStream bytes(std::make_unique<NotingStream>(fromBytes, writesFromBytes), nullptr, capacity);
      GatheringStream source(std::make_unique<NotingStream>(fromSource, writesFromSource), nullptr, capacity);
      StringStream from(const_cast<std::string&>(sourceBytes));
      for (std::size_t at : {0u, 3u, 50u}) {
        bytes.Put("<", 1);
        source.Put("<", 1);
        bytes.GatherBytes(reinterpret_cast<const std::uint8_t*>(sourceBytes.data()) + at, 27);
        from.Seek(static_cast<std::int64_t>(at));
        source.GatherFrom(from, 27);
      }
      bytes.Flush();
      source.Flush();
      EXPECT_EQ(bytes.Status(), StreamOk);
    }
    EXPECT_EQ(fromBytes, "<" + sourceBytes.substr(0, 27) + "<" + sourceBytes.substr(3, 27) + "<" + sourceBytes.substr(50, 27)) << capacity;
    EXPECT_EQ(fromBytes, fromSource) << capacity;
    EXPECT_EQ(writesFromBytes, writesFromSource) << capacity;
  }
}

}  // namespace
}  // namespace unitdocs
