/*
 * Stores keys in singly linked chains hanging from a bucket array, with the bucket taken from the
 * sum of the key's bytes. DictCreate must succeed before DictAdd can store anything; without a
 * bucket array, adding reports DictNoMemory and lookups find nothing. Adding and looking up fold
 * the key by the same CaseSensitive setting, both for the hash and for the characters, so they
 * agree on the bucket. Reverse lookup ignores the hash and walks the chains. DictFree returns the
 * blocks with the sizes they were allocated with.
 */
#include "scanner/dictionary.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <ostream>

#include "util/errors.h"
#include "util/run_end.h"

namespace unitdocs {

// An entry holds its chain link, the full 32-bit value and the key at its own
// length, so a table of keywords costs little more than its texts.
struct DictEntry {
  DictEntry* Next;
  std::uint32_t Value;
  std::uint8_t KeyLength;
  // Holds KeyLength characters with no terminating zero; the block is allocated long enough for
  // them. A short key's block can be smaller than sizeof(DictEntry), so an entry must not be
  // copied as a whole struct.
  char Key[1];
};

namespace {

inline unsigned char Fold(unsigned char c, bool caseSensitive) {
  return (!caseSensitive && c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Adds up the key's bytes, scales the sum by 19 and reduces it to a bucket. For "END" and 63
// buckets: 69 + 78 + 68 = 215, times 19 is 4085, and 4085 - 64 * 63 = 53. The order of the
// characters does not matter, so "AB" and "BA" collide.
std::uint16_t HashOf(std::string_view key, bool fold, const Dictionary& dictionary) {
  const std::uint16_t bucketCount = dictionary.BucketCount;
  if (bucketCount == 0) return 0;  // a table of no buckets still has its one spare slot
  std::uint16_t sum = 0;
  for (unsigned char c : key) sum = static_cast<std::uint16_t>(sum + Fold(c, !fold));
  std::uint16_t scaled = static_cast<std::uint16_t>(sum * 19u);
  // scaled % bucketCount: the scanner hashes every word it reads, and a
  // division would be the slowest step. For 16-bit values the quotient
  // scaled * ceil(2^32 / bucketCount) / 2^32 is exact.
  std::uint32_t quotient = static_cast<std::uint32_t>((scaled * dictionary.BucketMagic) >> 32);
  return static_cast<std::uint16_t>(scaled - quotient * bucketCount);
}

// DictAdd and DictFree both size an entry with this, so the size released matches the size
// allocated.
std::size_t EntrySize(std::size_t keyLength) { return offsetof(DictEntry, Key) + keyLength; }

}  // namespace

Dictionary::~Dictionary() { DictFree(*this); }

std::uint16_t DictHash(const Dictionary& dictionary, std::string_view key) {
  return HashOf(key, false, dictionary);
}

int DictCreate(Dictionary& dictionary, unsigned bucketCount, bool caseSensitive,
               unsigned valueSize) {
  if (bucketCount > DictMaxBuckets) return DictTooManyBuckets;
  if (valueSize != 1 && valueSize != 2 && valueSize != 4) return DictBadValueSize;
  // The old table is freed after the arguments pass, so a rejected call leaves it intact, while a
  // failed allocation leaves the dictionary empty.
  DictFree(dictionary);
  void* block = nullptr;
  std::size_t bytes = (bucketCount + 1) * sizeof(DictEntry*);
  if (!TryAllocate(block, bytes)) return DictNoMemory;
  std::memset(block, 0, bytes);
  dictionary.Buckets = static_cast<DictEntry**>(block);
  dictionary.BucketCount = static_cast<std::uint16_t>(bucketCount);
  // Rounds the division up: 63 buckets give 68174085. One bucket gives 2^32 itself, which is why
  // the field needs 64 bits. Zero is handled apart to avoid dividing by it.
  dictionary.BucketMagic = bucketCount == 0 ? 0 : ((std::uint64_t{1} << 32) + bucketCount - 1) / bucketCount;
  dictionary.CaseSensitive = caseSensitive;
  dictionary.ValueSize = static_cast<std::uint8_t>(valueSize);
  return DictDone;
}

void DictCheck(int result, std::ostream& out) {
  if (result == DictDone) return;
  const char* message = nullptr;
  switch (result) {
    case DictTooManyBuckets: message = "Requested dictionary size exceeds allowable bounds"; break;
    case DictNoMemory: message = "Insufficient memory available to allocate dictionary element"; break;
    case DictBadValueSize: message = "Illegal size of key specified"; break;
    // An unknown code prints nothing but still ends the run.
    default: break;
  }
  if (message) out << message << '\n' << std::flush;
  if (result == DictNoMemory) EndOutOfMemory();
  // A dictionary that could not be made is a failure, whatever the DOS
  // program answered: a script must not read it as success.
  EndRun(1);
}

int DictAdd(Dictionary& dictionary, std::string_view key, std::uint32_t value) {
  if (!dictionary.Buckets) return DictNoMemory;
  // KeyLength is a single byte, so at most 255 characters are stored.
  if (key.size() > 255) key = key.substr(0, 255);
  void* block = nullptr;
  if (!TryAllocate(block, EntrySize(key.size()))) return DictNoMemory;
  auto* entry = static_cast<DictEntry*>(block);
  entry->Value = value;
  entry->KeyLength = static_cast<std::uint8_t>(key.size());
  for (std::size_t i = 0; i < key.size(); ++i)
    entry->Key[i] = static_cast<char>(Fold(static_cast<unsigned char>(key[i]), dictionary.CaseSensitive));
  std::uint16_t bucket = HashOf(key, !dictionary.CaseSensitive, dictionary);
  entry->Next = dictionary.Buckets[bucket];
  dictionary.Buckets[bucket] = entry;
  return DictDone;
}

bool DictLookup(const Dictionary& dictionary, std::string_view key, std::uint32_t& value) {
  if (!dictionary.Buckets) return false;
  const bool cs = dictionary.CaseSensitive;
  for (const DictEntry* e = dictionary.Buckets[HashOf(key, !cs, dictionary)]; e;
       e = e->Next) {
    // Equal lengths are required first, which also keeps the comparison below inside the stored
    // key.
    if (e->KeyLength != key.size()) continue;
    std::size_t i = 0;
    while (i < key.size() &&
           static_cast<unsigned char>(e->Key[i]) == Fold(static_cast<unsigned char>(key[i]), cs))
      ++i;
    if (i == key.size()) {
      // The entry keeps all 32 bits and the cut is made on reading: 0x11223344 comes back as 0x44
      // with a ValueSize of 1. On a miss value is left unchanged.
      switch (dictionary.ValueSize) {
        case 1: value = e->Value & 0xFFu; break;
        case 2: value = e->Value & 0xFFFFu; break;
        default: value = e->Value; break;
      }
      return true;
    }
  }
  return false;
}

std::string DictKeyOf(const Dictionary& dictionary, std::uint32_t value) {
  if (!dictionary.Buckets) return {};
  // The index is signed so that the loop can end below 0; an unsigned one would wrap round.
  for (int b = dictionary.BucketCount; b >= 0; --b)
    for (const DictEntry* e = dictionary.Buckets[b]; e; e = e->Next)
      if (e->Value == value) return std::string(e->Key, e->KeyLength);
  return {};
}

std::size_t DictChainLength(const Dictionary& dictionary, unsigned bucket) {
  if (!dictionary.Buckets || bucket > dictionary.BucketCount) return 0;
  std::size_t n = 0;
  for (const DictEntry* e = dictionary.Buckets[bucket]; e; e = e->Next) ++n;
  return n;
}

void DictFree(Dictionary& dictionary) {
  if (!dictionary.Buckets) return;
  for (unsigned b = 0; b <= dictionary.BucketCount; ++b) {
    DictEntry* e = dictionary.Buckets[b];
    while (e) {
      // The link is read before the block that holds it is released.
      DictEntry* next = e->Next;
      void* block = e;
      ReleaseBlock(block, EntrySize(e->KeyLength));
      e = next;
    }
  }
  void* block = dictionary.Buckets;
  ReleaseBlock(block, (dictionary.BucketCount + 1) * sizeof(DictEntry*));
  // A null Buckets marks the table as empty, so a second DictFree, such as the destructor's, does
  // nothing.
  dictionary.Buckets = nullptr;
  dictionary.BucketCount = 0;
}

}  // namespace unitdocs
