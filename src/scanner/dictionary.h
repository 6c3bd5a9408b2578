#pragma once
// A fixed-size chained hash table from byte strings to small integer values.
// The scanner keeps its keyword table in one and asks it backwards (value to
// key) when it words an expected-token message.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace unitdocs {

/// Result codes of DictCreate and DictAdd.
enum DictResult : int {
  DictDone = 0,
  DictTooManyBuckets = 1,  // bucketCount above DictMaxBuckets
  DictNoMemory = 2,
  DictBadValueSize = 3,  // valueSize not 1, 2 or 4
};

/// The most buckets a dictionary may have, so that its head array stays below 64 KB.
constexpr unsigned DictMaxBuckets = 16380;

struct DictEntry;

/// Buckets of entry chains; never resized. Owns its entries.
struct Dictionary {
  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  ~Dictionary();

  std::uint16_t BucketCount = 0;
  DictEntry** Buckets = nullptr;  // BucketCount + 1 chain heads; the last is never hashed to
  bool CaseSensitive = false;     // false: keys are folded (ASCII a-z to A-Z)
  std::uint8_t ValueSize = 0;     // 1, 2 or 4 low-order bytes returned by lookups
  std::uint64_t BucketMagic = 0;  // ceil(2^32 / BucketCount): the hash's remainder without a division
};

/// The bucket of a key as given (callers fold it first when the table folds).
std::uint16_t DictHash(const Dictionary& dictionary, std::string_view key);

/// Sets up an empty table; DictDone, DictTooManyBuckets, DictBadValueSize or
/// DictNoMemory (checked in that order). Frees what the table held before.
int DictCreate(Dictionary& dictionary, unsigned bucketCount, bool caseSensitive,
               unsigned valueSize);

/// Nothing for DictDone; otherwise writes the code's message and a line end,
/// then ends the run with exit code 0.
void DictCheck(int result, std::ostream& out);

/// Adds key (folded unless case-sensitive) at the head of its chain; a key
/// added twice has two entries and lookups find the newer. DictNoMemory
/// leaves the table as it was.
int DictAdd(Dictionary& dictionary, std::string_view key, std::uint32_t value);

/// Finds the newest entry for key and copies its ValueSize low-order bytes.
/// Allocates nothing.
bool DictLookup(const Dictionary& dictionary, std::string_view key, std::uint32_t& value);

/// The stored key of the first entry with this value, searching buckets from
/// the last to the first and each chain from its head; empty if none.
std::string DictKeyOf(const Dictionary& dictionary, std::uint32_t value);

/// The number of entries in the chain of a bucket (0 to BucketCount).
std::size_t DictChainLength(const Dictionary& dictionary, unsigned bucket);

/// Releases every entry and the bucket array; the table is then empty.
void DictFree(Dictionary& dictionary);

}  // namespace unitdocs
