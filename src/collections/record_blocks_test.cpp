/*
 * Makes 1000 records and checks that their addresses, values and alignment hold once later blocks
 * exist.
 */
#include "collections/record_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace unitdocs {
namespace {

struct Pair {
  std::int32_t A;
  std::int64_t B;
};

TEST(RecordBlocks, RecordsKeepTheirPlacesAndValuesAcrossBlocks) {
  // The first block holds 64 records and later ones 256, so 1000 records reach a fifth block: 64 +
  // 3 * 256 = 832, then 168 more.
  RecordBlocks<Pair, 256> blocks;
  std::vector<Pair*> made;
  for (std::int32_t i = 0; i < 1000; ++i) made.push_back(blocks.New(Pair{i, -i * 3LL}));
  EXPECT_EQ(blocks.Count(), 1000u);
  for (std::int32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(blocks.At(static_cast<std::size_t>(i)), made[i]) << i;
    EXPECT_EQ(made[i]->A, i);
    EXPECT_EQ(made[i]->B, -i * 3LL);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made[i]) % alignof(Pair), 0u);
    for (std::int32_t j = 0; j < i && j < 8; ++j) EXPECT_NE(made[i], made[j]);
  }
}

}  // namespace
}  // namespace unitdocs
