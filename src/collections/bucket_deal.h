#pragma once
// The dealing step of the in-place radix sorts: items go straight to their
// buckets by one pass of counting and one of swaps, with no room beyond the
// items.

#include <cstddef>
#include <utility>

namespace unitdocs {

/// Deals items [0, n) (n > 0) in place by bucketOf(item), a number below
/// Buckets, so that bucket b ends up in [ends[b - 1], ends[b]) (from 0 for
/// b = 0). The order within a bucket is lost. False, and nothing moved, when
/// every item falls in one bucket.
template <std::size_t Buckets, class Item, class BucketOf>
bool DealByBucket(Item *items, std::size_t n, BucketOf &&bucketOf,
                  std::size_t (&ends)[Buckets]) {
  std::size_t counts[Buckets] = {};
  for (std::size_t i = 0; i < n; ++i)
    ++counts[bucketOf(items[i])];
  if (counts[bucketOf(items[0])] == n)
    return false;
  std::size_t next[Buckets];
  std::size_t at = 0;
  for (std::size_t b = 0; b < Buckets; ++b) {
    next[b] = at;
    at += counts[b];
    ends[b] = at;
  }
  // Each item goes straight to the next free place of its bucket, taking
  // the one there along, until an item of this bucket comes back.
  for (std::size_t b = 0; b < Buckets; ++b) {
    while (next[b] < ends[b]) {
      Item item = items[next[b]];
      std::size_t home = bucketOf(item);
      while (home != b) {
        std::swap(item, items[next[home]++]);
        home = bucketOf(item);
      }
      items[next[b]++] = item;
    }
  }
  return true;
}

} // namespace unitdocs
