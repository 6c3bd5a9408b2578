/*
 * Checks the dictionary through its public functions, with hash values worked out by hand or
 * recomputed with a plain remainder. The tests build their own tables, so none depends on entries
 * left by another. Failures that end the run are observed by catching RunEnd, which lets the exit
 * code and the printed message be compared.
 */
#include "scanner/dictionary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

TEST(Dictionary, HashSpreadsKeySums) {
  Dictionary d;
  ASSERT_EQ(DictCreate(d, 63, false, 1), DictDone);
  // (69 + 78 + 68) * 19 = 4085, and 4085 mod 63 = 53.
  EXPECT_EQ(DictHash(d, "END"), 53);
  // The sum is kept to 16 bits before it is scaled.
  EXPECT_EQ(DictHash(d, std::string(512, '\x80')), 0);
  // A sum of 1 shows the bare factor: 1 * 19 = 19, already below 63.
  EXPECT_EQ(DictHash(d, std::string(1, '\x01')), 19);
}

// The bucket is the scaled sum modulo the bucket count, for every table size
// (the remainder is computed without a division).
TEST(Dictionary, HashIsTheScaledSumModuloTheBucketCount) {
  // Covers a single bucket, powers of two, odd sizes and both ends of the allowed range's top,
  // since the rounding of BucketMagic differs with the divisor.
  for (unsigned buckets : {1u, 2u, 3u, 7u, 63u, 64u, 1000u, 4093u, DictMaxBuckets - 1, DictMaxBuckets}) {
    Dictionary d;
    ASSERT_EQ(DictCreate(d, buckets, true, 4), DictDone);
    std::string key;
    for (int length = 0; length < 600; ++length) {
      std::uint16_t sum = 0;
      for (char c : key) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
      std::uint16_t scaled = static_cast<std::uint16_t>(sum * 19u);
      ASSERT_EQ(DictHash(d, key), scaled % buckets) << buckets << " buckets, key length " << length;
      // Appends bytes from 0x80 to 0xFF, so the sum passes 65535 well before 600 characters and
      // its wrap-around is tested too. The first pass hashes the empty key.
      key += static_cast<char>(0x80 + (length * 37) % 128);
    }
  }
}

TEST(Dictionary, CreateChecksItsLimitsBeforeAllocating) {
  Dictionary d;
  EXPECT_EQ(DictCreate(d, DictMaxBuckets, false, 1), DictDone);
  EXPECT_EQ(d.BucketCount, DictMaxBuckets);
  Dictionary tooBig;
  EXPECT_EQ(DictCreate(tooBig, DictMaxBuckets + 1, false, 1), DictTooManyBuckets);
  EXPECT_EQ(tooBig.Buckets, nullptr);
  // Both arguments are bad here; the bucket count is reported because it is checked first.
  EXPECT_EQ(DictCreate(tooBig, DictMaxBuckets + 1, false, 3), DictTooManyBuckets);
  for (unsigned size : {0u, 3u, 8u}) {
    Dictionary bad;
    EXPECT_EQ(DictCreate(bad, 63, false, size), DictBadValueSize) << size;
    EXPECT_EQ(bad.Buckets, nullptr);
  }
}

TEST(Dictionary, FoldsKeysUnlessCaseSensitive) {
  Dictionary folded, exact;
  ASSERT_EQ(DictCreate(folded, 63, false, 1), DictDone);
  ASSERT_EQ(DictCreate(exact, 63, true, 1), DictDone);
  ASSERT_EQ(DictAdd(folded, "End", 17), DictDone);
  ASSERT_EQ(DictAdd(exact, "End", 17), DictDone);
  for (const char* key : {"end", "End", "END"}) {
    std::uint32_t value = 0;
    EXPECT_TRUE(DictLookup(folded, key, value)) << key;
    EXPECT_EQ(value, 17u);
    // The exact table finds just the spelling it was given, while the folded one accepts all
    // three.
    EXPECT_EQ(DictLookup(exact, key, value), std::string_view(key) == "End") << key;
  }
  // The folded table stores the folded key, so the spelling "End" cannot be got back from it.
  EXPECT_EQ(DictKeyOf(folded, 17), "END");
  EXPECT_EQ(DictKeyOf(exact, 17), "End");
  std::uint32_t value = 0;
  EXPECT_FALSE(DictLookup(folded, "ENDS", value));
  EXPECT_FALSE(DictLookup(folded, "EN", value));
}

TEST(Dictionary, LookupsReturnValueSizeBytesOfTheNewestEntry) {
  for (unsigned size : {1u, 2u, 4u}) {
    Dictionary d;
    ASSERT_EQ(DictCreate(d, 7, false, size), DictDone);
    DictAdd(d, "K", 0x11223344u);
    std::uint32_t value = 0;
    ASSERT_TRUE(DictLookup(d, "k", value));
    // The low-order bytes remain: 0x44, 0x3344 or the whole value.
    EXPECT_EQ(value, size == 1 ? 0x44u : size == 2 ? 0x3344u : 0x11223344u);
    // The second "K" hides the first from lookups without replacing it, which is why the older
    // value can still be found backwards below.
    DictAdd(d, "K", 5);
    ASSERT_TRUE(DictLookup(d, "K", value));
    EXPECT_EQ(value, 5u);
    // Reverse lookups compare the full stored value.
    EXPECT_EQ(DictKeyOf(d, 0x11223344u), "K");
  }
}

TEST(Dictionary, KeyOfSearchesFromTheLastBucketAndTheNewestEntry) {
  Dictionary d;
  ASSERT_EQ(DictCreate(d, 63, false, 1), DictDone);
  // "B" and "A" hash to buckets 1235 mod 63 = 38 and 1254 mod 63 = 57.
  ASSERT_EQ(DictHash(d, "A"), 38);
  ASSERT_EQ(DictHash(d, "B"), 57);
  DictAdd(d, "B", 9);
  DictAdd(d, "A", 9);
  // "B" was added first, yet it is found first: bucket 57 is searched before bucket 38, so order
  // of addition counts only within one chain.
  EXPECT_EQ(DictKeyOf(d, 9), "B");
  // "AB" and "BA" share a bucket: the one added later is found first.
  DictAdd(d, "AB", 4);
  DictAdd(d, "BA", 4);
  EXPECT_EQ(DictKeyOf(d, 4), "BA");
  EXPECT_EQ(DictKeyOf(d, 99), "");
}

// Lookups after DictFree must fail quietly rather than touch released chains. The destructor then
// frees the same table again.
TEST(Dictionary, FreeEmptiesTheTable) {
  Dictionary d;
  ASSERT_EQ(DictCreate(d, 3, false, 1), DictDone);
  DictAdd(d, "X", 1);
  DictFree(d);
  std::uint32_t value = 0;
  EXPECT_FALSE(DictLookup(d, "X", value));
  EXPECT_EQ(DictKeyOf(d, 1), "");
}

// A shortage ends as every shortage of the run does (214, the advice follows);
// every other failure ends with 1.
TEST(Dictionary, CheckReportsAndEndsTheRun) {
  // The last case, 7, is no DictResult: it has no message but must still end the run.
  struct Case {
    int Result;
    const char* Output;
    int ExitCode;
  } cases[] = {
      {DictTooManyBuckets, "Requested dictionary size exceeds allowable bounds\n", 1},
      {DictNoMemory, "Insufficient memory available to allocate dictionary element\n", 214},
      {DictBadValueSize, "Illegal size of key specified\n", 1},
      {7, "", 1},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    try {
      DictCheck(c.Result, out);
      // DictCheck has to leave by throwing, so getting here is a failure.
      ADD_FAILURE() << "DictCheck returned for " << c.Result;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.ExitCode(), c.ExitCode);
    }
    EXPECT_EQ(out.str(), c.Output);
  }
  std::ostringstream out;
  // Outside any try block: DictDone must return normally and print nothing.
  DictCheck(DictDone, out);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace unitdocs
