#include "writers/tph/run_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace unitdocs {
namespace {

void Count(RunCounter& counter, const std::string& text) {
  counter.CountRuns(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(RunCounter, CountsRunsAcrossTopics) {
  RunCounter counter;
  Count(counter, "aab");
  // The last byte carries over: the leading 'b' continues the run.
  Count(counter, std::string("bba\0", 4));
  EXPECT_EQ(counter.Count('a'), 2u);
  EXPECT_EQ(counter.Count('b'), 1u);
  EXPECT_EQ(counter.Count(0), 1u);
  EXPECT_EQ(counter.LastByte, 0);
  // A zero byte at the very start follows the initial last byte 0.
  RunCounter fresh;
  Count(fresh, std::string("\0x", 2));
  EXPECT_EQ(fresh.Count(0), 0u);
  EXPECT_EQ(fresh.Count('x'), 1u);
}

TEST(RunCounter, TableTakesTheMostFrequentRunStarts) {
  RunCounter counter;
  // ' ' starts 7 runs, 'e' 4, 'b' and 't' 3 each, 'z' 1; the zero bytes 3.
  Count(counter, std::string("e e e e \0t\0t\0tb b b z", 21));
  CompressionTable table = counter.BuildTable();
  EXPECT_EQ(table[0], CompressionNibbles);
  EXPECT_EQ(table[1], 0x00);
  // Most frequent first, equal counts in byte order ('b' before 't'), then
  // unused values from 1 on; the zero byte only as code 0.
  const CompressionTable expected = {2, 0, ' ', 'e', 'b', 't', 'z', 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(table, expected);
}

}  // namespace
}  // namespace unitdocs
