// The order of the TeX document's topics: the sort of the stored topics by
// their keys. Apart from the rest of the writer, so that the compiler's
// inlining of the writing does not depend on the sort's code.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "util/strings.h"
#include "writers/tex/tex_help_writer.h"

namespace unitdocs {

namespace {
// The driver's contents topic, which opens the document.
constexpr std::int32_t kContentsTopic = 2;

// A key's first sixteen bytes, zero-padded, from its parts one after another.
void PrefixBytes(std::string_view group, char kind, std::string_view item, char (&bytes)[16]) {
  std::memset(bytes, 0, sizeof bytes);
  const std::size_t g = std::min(group.size(), sizeof bytes);
  if (g != 0) std::memcpy(bytes, group.data(), g);
  if (g + 1 < sizeof bytes) {
    bytes[g + 1] = kind;
    const std::size_t i = std::min(item.size(), sizeof bytes - g - 2);
    if (i != 0) std::memcpy(bytes + g + 2, item.data(), i);
  }
}

// The places 0 .. n - 1 of items in the order of their Prefix, four
// big-endian words: a radix sort of the places from the last byte of the
// prefixes to the first, through room for n more, which passes over the
// bytes that every prefix shares. One pass counts every byte; each byte that
// differs is then one pass of moves. Places of equal prefixes come in any
// order.
template <class Item>
void SortPlacesByPrefix(const Item* items, std::size_t n, std::uint32_t* places, std::vector<std::uint32_t>& room) {
  constexpr std::size_t kBytes = 16;
  static_assert(sizeof(items->Prefix) == kBytes);
  for (std::size_t i = 0; i < n; ++i) places[i] = static_cast<std::uint32_t>(i);
  if (n < 2) return;
  if (n <= 48) {
    // Too few for the passes: an insertion sort.
    auto less = [items](std::uint32_t a, std::uint32_t b) {
      for (int w = 0; w < 4; ++w)
        if (items[a].Prefix[w] != items[b].Prefix[w]) return items[a].Prefix[w] < items[b].Prefix[w];
      return false;
    };
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t place = places[i];
      std::size_t j = i;
      for (; j > 0 && less(place, places[j - 1]); --j) places[j] = places[j - 1];
      places[j] = place;
    }
    return;
  }
  // Byte b of a prefix, 0 the first (most significant).
  auto byteOf = [](const Item& item, std::size_t b) {
    return static_cast<std::size_t>(item.Prefix[b / 4] >> (8 * (3 - b % 4)) & 0xFF);
  };
  std::uint32_t counts[kBytes][256] = {};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t b = 0; b < kBytes; ++b) ++counts[b][byteOf(items[i], b)];
  room.resize(n);
  std::uint32_t* from = places;
  std::uint32_t* to = room.data();
  for (std::size_t b = kBytes; b-- > 0;) {
    std::uint32_t* count = counts[b];
    if (count[byteOf(items[0], b)] == n) continue;  // every prefix has this byte
    std::uint32_t at = 0;
    for (std::size_t v = 0; v < 256; ++v) {
      const std::uint32_t c = count[v];
      count[v] = at;
      at += c;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t place = from[i];
      to[count[byteOf(items[place], b)]++] = place;
    }
    std::swap(from, to);
  }
  if (from != places) std::memcpy(places, from, n * sizeof *places);
}

// Eight bytes as a big-endian number.
std::uint64_t BigEndianWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}
}  // namespace

std::vector<std::uint32_t> TexHelpWriter::SortTopics() {
  const std::size_t count = static_cast<std::size_t>(Topics.Count());
  // The keys compare bytewise on UpperChar: the order without regard to
  // case. Their first sixteen bytes settle most comparisons without
  // reaching the names (members share the owner's name at the start); the
  // rest of a key is made again from its record where two share them, so
  // that an entry holds no more than the prefix and the record's place.
  constexpr std::size_t kPrefix = 16;
  std::string text;
  // The parts of a key upper-cased, as the name pool keeps them for names;
  // upper is false for a key kept as text, whose parts are as they are.
  auto upperParts = [this](const TopicKey& key, bool& upper) {
    upper = key.Group != NoName && key.Item != NoName;
    if (!upper) return key.Parts;
    return KeyParts{Names().NameKeyText(key.Group), key.Parts.Kind, Names().NameKeyText(key.Item)};
  };
  auto entryOf = [this, &text, &upperParts](std::size_t at) {
    SortedTopic topic{};
    topic.Index = static_cast<std::uint32_t>(at);
    bool upper;
    const KeyParts parts = upperParts(KeyOf(*Topics.ItemAt(static_cast<std::int32_t>(at)), text), upper);
    char bytes[16];
    PrefixBytes(parts.Group, parts.Kind, parts.Item, bytes);
    if (!upper)
      for (char& c : bytes) c = UpperChar(c);
    for (int w = 0; w < 2; ++w) {
      const std::uint64_t word = BigEndianWord(bytes + 8 * w);
      topic.Prefix[2 * w] = static_cast<std::uint32_t>(word >> 32);
      topic.Prefix[2 * w + 1] = static_cast<std::uint32_t>(word);
    }
    return topic;
  };
  // The entries of a large set are not all made at once: the records are
  // dealt by their keys' first two bytes, and the entries of a sixteenth of
  // them (or of a few ten thousand) are made and sorted at a time, a range
  // of leading bytes after another: the entries of a part take no more
  // than the records' leading bytes. The contents go first.
  const std::size_t part = std::max<std::size_t>(count / 16, 32768);
  const bool whole = count <= part;
  std::vector<std::uint16_t> lead(whole ? 0 : count);
  std::vector<std::uint32_t> leads(whole ? 0 : std::size_t{1} << 16, 0);  // records by leading bytes
  std::vector<SortedTopic> contents, sorted;
  // A set sorted whole has its entries made here.
  if (whole) sorted.reserve(count);
  for (std::size_t at = 0; at < count; ++at) {
    const TopicRecord& record = *Topics.ItemAt(static_cast<std::int32_t>(at));
    if (record.Topic == kContentsTopic) {
      contents.push_back(entryOf(at));
      if (!whole) lead[at] = 0;
      continue;
    }
    if (whole) {
      sorted.push_back(entryOf(at));
      continue;
    }
    const KeyParts parts = KeyOf(record, text).Parts;
    const std::string_view group = parts.Group;
    const char first = group.empty() ? '\0' : group[0];
    const char second = group.size() > 1 ? group[1] : group.size() == 1 ? '\0' : parts.Kind;
    lead[at] = static_cast<std::uint16_t>(static_cast<unsigned char>(UpperChar(first)) << 8 |
                                          static_cast<unsigned char>(UpperChar(second)));
    ++leads[lead[at]];
  }
  // Equal keys (one name declared in two units, a topic closed twice) keep
  // their closing order, so that every run gives the same file. The entries
  // are dealt by the two words of their prefix, those that share both in
  // their present order; each run of them is then sorted by their keys'
  // text.
  // The bytes of a key from the prefix on, read from its parts where they lie.
  auto at = [](const KeyParts& key, std::size_t i) {
    if (i < key.Group.size()) return key.Group[i];
    if (i == key.Group.size()) return '\0';
    if (i == key.Group.size() + 1) return key.Kind;
    return key.Item[i - key.Group.size() - 2];
  };
  std::string textA, textB;
  auto afterPrefix = [&](const SortedTopic& a, const SortedTopic& b) {
    const TopicKey x = KeyOf(*Topics.ItemAt(static_cast<std::int32_t>(a.Index)), textA);
    const TopicKey y = KeyOf(*Topics.ItemAt(static_cast<std::int32_t>(b.Index)), textB);
    if (x.Length > kPrefix && y.Length > kPrefix) {
      for (std::size_t i = kPrefix, n = std::min(x.Length, y.Length); i < n; ++i) {
        const char cx = at(x.Parts, i), cy = at(y.Parts, i);
        if (cx == cy) continue;
        const auto upperCx = static_cast<unsigned char>(UpperChar(cx)), upperCy = static_cast<unsigned char>(UpperChar(cy));
        if (upperCx != upperCy) return upperCx < upperCy;
      }
    }
    if (x.Length != y.Length) return x.Length < y.Length;
    return a.Index < b.Index;
  };
  // A run of entries that share their prefix, in the order of their places:
  // the keys of a few thousand of them are made once each, upper-cased one
  // after another in tiedText, and compared whole (a key that is the start
  // of another sorts first, as its length puts it), where comparing them by
  // their parts would make both keys again at every comparison.
  constexpr std::size_t kKeptKeys = 4096;
  struct TiedKey {
    std::uint32_t Start, Length;  // in tiedText
    SortedTopic Topic;
  };
  std::vector<TiedKey> tied;
  std::string tiedText;
  auto sortTied = [&](SortedTopic* first, std::size_t n) {
    if (n > kKeptKeys) {
      std::sort(first, first + n, afterPrefix);
      return;
    }
    tied.clear();
    tiedText.clear();
    for (std::size_t k = 0; k < n; ++k) {
      bool upper;
      const KeyParts parts = upperParts(KeyOf(*Topics.ItemAt(static_cast<std::int32_t>(first[k].Index)), text), upper);
      const std::size_t start = tiedText.size();
      tiedText += parts.Group;
      tiedText += '\0';
      tiedText += parts.Kind;
      tiedText += parts.Item;
      if (!upper)
        for (std::size_t i = start; i < tiedText.size(); ++i) tiedText[i] = UpperChar(tiedText[i]);
      tied.push_back(TiedKey{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(tiedText.size() - start), first[k]});
    }
    std::sort(tied.begin(), tied.end(), [&tiedText](const TiedKey& a, const TiedKey& b) {
      const int c = std::string_view(tiedText.data() + a.Start, a.Length).compare(std::string_view(tiedText.data() + b.Start, b.Length));
      return c != 0 ? c < 0 : a.Topic.Index < b.Topic.Index;
    });
    for (std::size_t k = 0; k < n; ++k) first[k] = tied[k].Topic;
  };
  std::vector<std::uint32_t> order;
  order.reserve(count);
  // The places of the entries are sorted where their records' places go in
  // order, and each place then gives way to its record's; the entries
  // themselves stay where they are, but for the runs that share a prefix.
  std::vector<std::uint32_t> room;
  std::vector<SortedTopic> run;
  auto sortRange = [&](const SortedTopic* first, std::size_t n) {
    const std::size_t base = order.size();
    order.resize(base + n);
    std::uint32_t* places = order.data() + base;
    SortPlacesByPrefix(first, n, places, room);
    auto samePrefix = [](const SortedTopic& a, const SortedTopic& b) {
      return a.Prefix[3] == b.Prefix[3] && a.Prefix[2] == b.Prefix[2] && a.Prefix[1] == b.Prefix[1] && a.Prefix[0] == b.Prefix[0];
    };
    for (std::size_t i = 0; i < n;) {
      const SortedTopic& topic = first[places[i]];
      std::size_t j = i + 1;
      while (j < n && samePrefix(first[places[j]], topic)) ++j;
      if (j - i == 1) {
        places[i] = topic.Index;
      } else {
        run.clear();
        for (std::size_t k = i; k < j; ++k) run.push_back(first[places[k]]);
        sortTied(run.data(), run.size());
        for (std::size_t k = i; k < j; ++k) places[k] = run[k - i].Index;
      }
      i = j;
    }
  };
  sortRange(contents.data(), contents.size());
  const std::size_t contentsCount = contents.size();
  contents = {};
  if (whole) {
    sortRange(sorted.data(), sorted.size());
    return order;
  }
  // The records of a range of leading bytes are made and sorted in parts of
  // at most a part each. Those of one pair of leading bytes that has more
  // of them than a part holds (names that begin alike) are dealt further
  // first, by two more bytes of their keys at a time, in place: they take 6
  // bytes each while they are dealt, where their entries would take 20.
  std::vector<std::uint32_t> members;
  std::vector<std::uint16_t> bytes;
  std::vector<std::uint32_t> counts, ends;  // by two bytes: the next free place, the end
  // Two bytes of a key from depth on, upper-cased, zero past its end.
  auto bytesAt = [&](std::uint32_t record, std::size_t depth) __attribute__((noinline)) {
    const TopicKey key = KeyOf(*Topics.ItemAt(static_cast<std::int32_t>(record)), text);
    std::uint16_t two = 0;
    for (std::size_t i = depth; i < depth + 2; ++i)
      two = static_cast<std::uint16_t>(two << 8 | (i < key.Length ? static_cast<unsigned char>(UpperChar(at(key.Parts, i))) : 0u));
    return two;
  };
  // Sorts members [lo, hi), whose keys agree in their first depth bytes.
  auto sortMembers = [&](auto& self, std::size_t lo, std::size_t hi, std::size_t depth) -> void {
    const std::size_t n = hi - lo;
    if (n <= part || depth >= kPrefix) {
      sorted.clear();
      sorted.reserve(n);
      for (std::size_t k = lo; k < hi; ++k) sorted.push_back(entryOf(members[k]));
      sortRange(sorted.data(), sorted.size());
      return;
    }
    bytes.resize(n);
    counts.assign((std::size_t{1} << 16) + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
      bytes[k] = bytesAt(members[lo + k], depth);
      ++counts[std::size_t{bytes[k]} + 1];
    }
    for (std::size_t v = 1; v < counts.size(); ++v) counts[v] += counts[v - 1];
    // Where each range of at most a part (or of one pair of bytes) begins.
    std::vector<std::size_t> cuts{0};
    for (std::size_t v = 0, start = 0; v + 1 < counts.size(); ++v) {
      if (counts[v + 1] - start > part && counts[v] > start) {
        cuts.push_back(counts[v]);
        start = counts[v];
      }
    }
    cuts.push_back(n);
    // Each member is swapped into the next free place of its bytes' range
    // (the sort of a range does not depend on the order of its members).
    ends.assign(counts.begin() + 1, counts.end());
    for (std::size_t v = 0; v < ends.size(); ++v) {
      for (std::uint32_t& k = counts[v]; k < ends[v];) {
        const std::uint16_t b = bytes[k];
        if (b == v) {
          ++k;
          continue;
        }
        std::uint32_t& to = counts[b];
        std::swap(members[lo + k], members[lo + to]);
        std::swap(bytes[k], bytes[to]);
        ++to;
      }
    }
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c)
      if (cuts[c + 1] > cuts[c]) self(self, lo + cuts[c], lo + cuts[c + 1], depth + 2);
  };
  for (std::size_t first = 0; first < leads.size();) {
    // The leading bytes first .. last - 1 make a part, or one pair of them
    // that is dealt further.
    std::size_t last = first, records = 0;
    while (last < leads.size() && (records == 0 || records + leads[last] <= part)) records += leads[last++];
    if (records != 0) {
      members.clear();
      members.reserve(records);
      std::size_t skipped = 0;  // contents records, whose leading bytes stand for none
      for (std::size_t at = 0; at < count; ++at) {
        const std::size_t leading = lead[at];
        if (leading < first || leading >= last) continue;
        if (leading == 0 && skipped < contentsCount && Topics.ItemAt(static_cast<std::int32_t>(at))->Topic == kContentsTopic) {
          ++skipped;
          continue;
        }
        members.push_back(static_cast<std::uint32_t>(at));
      }
      sortMembers(sortMembers, 0, members.size(), 2);
    }
    first = last;
  }
  return order;
}

}  // namespace unitdocs
