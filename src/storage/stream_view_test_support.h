#pragma once
// The check that the streams' view tests share.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "storage/stream.h"

namespace unitdocs {

/// A range asked of View, and whether the stream shows it in place.
struct ViewCase {
  std::int64_t At;
  std::size_t Count;
  bool Seen;
};

/// Asks stream for a view of each case's range. A range shown must hold the
/// bytes of data there; no view, given or refused, moves the position or
/// changes the status.
inline void ExpectViews(Stream& stream, const std::vector<std::uint8_t>& data, std::initializer_list<ViewCase> cases) {
  const std::int64_t position = stream.GetPos();
  for (const ViewCase& c : cases) {
    const std::uint8_t* view = stream.View(c.At, c.Count);
    EXPECT_EQ(view != nullptr, c.Seen) << c.At << "+" << c.Count;
    if (view != nullptr && c.Count != 0) {
      EXPECT_EQ(std::memcmp(view, data.data() + c.At, c.Count), 0) << c.At << "+" << c.Count;
    }
    ASSERT_EQ(stream.Status(), StreamOk) << c.At << "+" << c.Count;
    ASSERT_EQ(stream.GetPos(), position) << c.At << "+" << c.Count;
  }
}

}  // namespace unitdocs
