/*
 * Each test lays a BitStream over a memory stream and compares fields or raw bytes with values
 * worked out by hand or by a simple model. Written bits may wait in a partial byte, so the tests
 * call FlushBits before they look at the memory. The last test mixes reads and writes at random to
 * reach combinations of offset and width that the fixed cases miss.
 */
#include "storage/bit_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "storage/memory_stream.h"

namespace unitdocs {
namespace {

std::vector<std::uint8_t> Bytes(MemoryStream& m) {
  return std::vector<std::uint8_t>(m.Buffer(), m.Buffer() + m.GetSize());
}

TEST(BitStream, FieldsPackFromTheLowBitOn) {
  auto m = MemoryStream::Create(16);
  BitStream b(*m);
  b.WriteBits(5, 3);
  b.WriteBits(1, 5);
  b.FlushBits();
  // 5 fills bits 0 to 2 and 1 lands on bit 3: 5 + 8 = 0x0D.
  EXPECT_EQ(Bytes(*m), std::vector<std::uint8_t>{0x0D});
  b.Seek(0);
  EXPECT_EQ(b.ReadBits(3), 5u);
  EXPECT_EQ(b.ReadBits(5), 1u);
  EXPECT_EQ(b.Status(), StreamOk);
}

TEST(BitStream, TwelveBitsAtAByteBoundaryTakeAByteAndAHalf) {
  std::uint8_t data[3] = {0xAB, 0xCD, 0xEF};
  auto m = MemoryStream::CreateOver(data, 3);
  BitStream b(*m);
  // The first byte gives the low eight bits, 0xAB, and the low half of 0xCD gives the top four,
  // 0xD.
  EXPECT_EQ(b.ReadBits(12), 0xDABu);
  // The base already stands after the second byte although half of it is unread; the next four
  // bits come from the buffer.
  EXPECT_EQ(m->GetPos(), 2);
  EXPECT_EQ(b.ReadBits(4), 0xCu);
  EXPECT_EQ(b.ReadBits(8), 0xEFu);
  b.ReadBits(1);
  EXPECT_EQ(b.Status(), StreamBaseError);  // nothing beyond the data
}

TEST(BitStream, AFieldInsideStoredDataReplacesOnlyItsOwnBits) {
  std::uint8_t data[3] = {0xFF, 0xFF, 0xFF};
  auto m = MemoryStream::CreateOver(data, 3);
  BitStream b(*m);
  b.ReadBits(5);
  b.WriteBits(0, 6);  // bits 5 to 10
  b.FlushBits();
  EXPECT_EQ(data[0], 0x1F);
  EXPECT_EQ(data[1], 0xF8);
  EXPECT_EQ(data[2], 0xFF);
  // Three bits of byte 1 were written, so its upper five remain: 0xF8 >> 3 = 0x1F.
  EXPECT_EQ(b.ReadBits(5), 0x1Fu);  // reading goes on after the field
  b.Seek(1);
  b.WriteBits(0x5, 3);  // within one byte, at a boundary
  b.FlushBits();
  // The low three bits of 0xF8 become 101, giving 0xFD.
  EXPECT_EQ(data[1], 0xFD);
}

TEST(BitStream, BlocksAtAnyBitOffset) {
  auto m = MemoryStream::Create(4096);
  BitStream b(*m);
  std::vector<std::uint8_t> block(1000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Three leading bits put the block off the byte boundary, so every byte of it must be shifted;
  // its length also exceeds the 512-byte buffer used for shifted writes.
  b.WriteBits(3, 3);
  b.WriteBitBlock(block.data(), 8 * 1000 - 5);
  b.WriteBits(0x1234, 16);
  b.FlushBits();
  // 3 + 7995 + 16 = 8014 bits, rounded up to 1002 bytes.
  EXPECT_EQ(m->GetSize(), (3 + 8000 - 5 + 16 + 7) / 8);
  b.Seek(0);
  EXPECT_EQ(b.ReadBits(3), 3u);
  // The 0xEE fill would show through if the unused bits of the last byte were left alone.
  std::vector<std::uint8_t> back(1000, 0xEE);
  b.ReadBitBlock(back.data(), 8 * 1000 - 5);
  std::vector<std::uint8_t> expected = block;
  expected.back() &= 0x07;  // unused high bits of the last byte are cleared
  EXPECT_EQ(back, expected);
  EXPECT_EQ(b.ReadBits(16), 0x1234u);
}

// Random reads and writes of random widths, alternating without seeks, over
// stored data and past its end, checked against a plain bit array.
TEST(BitStream, MatchesABitArrayUnderMixedReadsAndWrites) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> model(random() % 20);
    for (auto& byte : model) byte = static_cast<std::uint8_t>(random());
    auto m = MemoryStream::Create(4096);
    m->Write(model.data(), model.size());
    m->Seek(0);
    BitStream b(*m);
    std::size_t bit = 0;
    for (int op = 0; op < 60; ++op) {
      // Mostly narrow fields, as a nibble coder writes, with wide ones between.
      std::uint8_t count = static_cast<std::uint8_t>(1 + random() % (random() % 2 ? 4 : 32));
      // A read that would pass the model's end becomes a write, so no read fails and the data
      // grows.
      if (random() % 2 == 0 && bit + count <= 8 * model.size()) {
        std::uint32_t expected = 0;
        for (int i = 0; i < count; ++i) {
          std::size_t at = bit + static_cast<std::size_t>(i);
          expected |= static_cast<std::uint32_t>((model[at / 8] >> (at % 8)) & 1) << i;
        }
        ASSERT_EQ(b.ReadBits(count), expected) << "round " << round << " op " << op;
      } else {
        std::uint32_t value = static_cast<std::uint32_t>(random());
        b.WriteBits(value, count);
        for (int i = 0; i < count; ++i) {
          std::size_t at = bit + static_cast<std::size_t>(i);
          // Bits are visited one by one, so one new byte is enough; it starts at 0, as the
          // stream's bits above a field do at the end.
          if (at / 8 >= model.size()) model.push_back(0);
          std::uint8_t mask = static_cast<std::uint8_t>(1 << (at % 8));
          model[at / 8] = static_cast<std::uint8_t>(((value >> i) & 1) ? model[at / 8] | mask
                                                                       : model[at / 8] & ~mask);
        }
      }
      bit += count;
    }
    b.FlushBits();
    ASSERT_EQ(b.Status(), StreamOk);
    // Comparing the vectors checks the length too, so a stray extra byte would fail.
    EXPECT_EQ(Bytes(*m), model) << "round " << round;
  }
}

}  // namespace
}  // namespace unitdocs
