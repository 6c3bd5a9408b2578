#include "collections/slot_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace unitdocs {
namespace {

void Fill(void* block, std::size_t size, std::uint8_t seed) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool Holds(const void* block, std::size_t size, std::uint8_t seed) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
  return true;
}

// Sizes round up to 16 and 32 bytes, then to the powers of two and the sizes
// halfway between them; beyond the pooled sizes to powers of two.
TEST(SlotArena, BlocksHoldTheirClassesSizes) {
  const std::pair<std::size_t, std::size_t> cases[] = {
      {1, 16}, {16, 16}, {17, 32}, {33, 48}, {48, 48}, {49, 64}, {65, 96}, {97, 128},
      {129, 192}, {1025, 1536}, {3072, 3072}, {3073, 4096}, {4097, 8192},
  };
  for (const auto& [size, held] : cases) EXPECT_EQ(SlotArena::HeldBytes(size), held) << size;
}

// A resize keeps the first bytes between any two sizes, pooled or not, and
// stays in place within a power of two; what is in use is counted by the
// sizes' powers of two.
TEST(SlotArena, ResizesKeepTheBytesAndCountWhatIsInUse) {
  struct Case {
    std::size_t from, to;
    bool samePlace;
  };
  const Case cases[] = {
      {24, 32, true}, {40, 48, true}, {64, 65, false}, {200, 100, false},
      {3000, 3072, true}, {4096, 4097, false}, {9000, 2000, false}, {20000, 30000, true},
  };
  SlotArena arena;
  std::uint8_t seed = 1;
  for (const Case& c : cases) {
    void* block = arena.Allocate(c.from);
    ASSERT_NE(block, nullptr);
    Fill(block, c.from, seed);
    void* moved = arena.Resize(block, c.from, c.to);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved == block, c.samePlace) << c.from << " -> " << c.to;
    EXPECT_TRUE(Holds(moved, c.from < c.to ? c.from : c.to, seed)) << c.from << " -> " << c.to;
    const std::size_t pooled = c.to <= SlotArena::kLargestPooled ? SlotArena::HeldBytes(c.to) : 0;
    EXPECT_EQ(arena.BytesInUse(), pooled) << c.from << " -> " << c.to;
    arena.Free(moved, c.to);
    EXPECT_EQ(arena.BytesInUse(), 0u);
    ++seed;
  }
}

// A block given back serves the next one of its size; the rest of a chunk
// too small for a block serves smaller ones; the chunks go back only when
// nothing is in use.
TEST(SlotArena, GivenBackAndLeftOverRoomIsUsedAgain) {
  SlotArena arena;
  void* first = arena.Allocate(4096);
  std::vector<void*> blocks{first};
  for (int i = 1; i < 63; ++i) blocks.push_back(arena.Allocate(4096));
  for (int i = 0; i < 3; ++i) blocks.push_back(arena.Allocate(1024));
  const std::size_t oneChunk = arena.BytesHeld();
  EXPECT_EQ(arena.BytesInUse(), 63u * 4096 + 3 * 1024);
  // 1,024 bytes are left: a 4,096-byte block takes a new chunk, and the
  // next 1,024-byte one the end of the first chunk.
  void* large = arena.Allocate(4096);
  EXPECT_EQ(arena.BytesHeld(), 2 * oneChunk);
  void* last = arena.Allocate(1000);
  EXPECT_EQ(static_cast<char*>(last), static_cast<char*>(first) + 63 * 4096 + 3 * 1024);
  arena.Free(blocks[5], 4096);
  EXPECT_EQ(arena.Allocate(4000), blocks[5]);
  arena.Free(last, 1000);
  arena.ReleaseIfUnused();
  EXPECT_EQ(arena.BytesHeld(), 2 * oneChunk);
  arena.Free(large, 4096);
  for (std::size_t i = 0; i < blocks.size(); ++i) arena.Free(blocks[i], i < 63 ? 4096 : 1024);
  EXPECT_EQ(arena.BytesInUse(), 0u);
  arena.ReleaseIfUnused();
  EXPECT_EQ(arena.BytesHeld(), 0u);
  void* again = arena.Allocate(16);
  ASSERT_NE(again, nullptr);
  std::memset(again, 0xAB, 16);
  arena.Free(again, 16);
}

}  // namespace
}  // namespace unitdocs
