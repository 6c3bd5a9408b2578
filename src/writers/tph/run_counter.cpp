/*
 * Counts where runs of equal bytes start and ranks the byte values by that count to fill a
 * compression table. LastByte links successive CountRuns calls, so their order affects the counts.
 */
#include "writers/tph/run_counter.h"

#include <algorithm>

namespace unitdocs {

void RunCounter::CountRuns(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t last = LastByte;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    if (b != last) {
      last = b;
      ++counts_[b];
    }
  }
  LastByte = last;
}

CompressionTable RunCounter::BuildTable() const {
  std::array<std::uint8_t, 255> order;
  for (int i = 0; i < 255; ++i) order[i] = static_cast<std::uint8_t>(i + 1);
  // Zero is absent from order because it has code 0 already; stability keeps equal counts
  // ascending.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::uint8_t a, std::uint8_t b) { return counts_[a] > counts_[b]; });
  CompressionTable table{};
  table[0] = CompressionNibbles;
  table[1] = 0x00;  // code 0: the line end, in every line of every topic
  for (int code = 1; code <= 13; ++code) table[1 + code] = order[code - 1];
  return table;
}

}  // namespace unitdocs
