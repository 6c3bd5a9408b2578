#include "writers/base/stand_ins.h"

#include <gtest/gtest.h>

#include <string>

namespace unitdocs {
namespace {

// Every byte of the set replaced, wherever it lies: before, inside and after
// the runs of eight plain bytes that are passed over at once, and among the
// last few bytes, which are looked at in one word.
TEST(StandIns, EveryByteOfTheSetIsReplacedWhereverItLies) {
  CharSet tilde = ControlBytes();
  tilde.Add('~');
  CharSet letters("aZ");  // a set with plain bytes: each byte is looked at
  const CharSet* sets[] = {&tilde, &letters};
  const unsigned char probes[] = {0, 1, '\t', '\r', 31, 32, 'a', 'Z', '}', '~', 127, 128, 0xC4, 0xFE, 0xFF};
  for (const CharSet* set : sets) {
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 40u}) {
      for (std::size_t at = 0; at <= length; ++at) {
        for (unsigned char probe : probes) {
          std::string text(length, 'x');
          if (at < length) text[at] = static_cast<char>(probe);
          std::string expected = text;
          for (char& c : expected)
            if (set->Contains(static_cast<unsigned char>(c))) c = StandInByte;
          std::string buffer;
          EXPECT_EQ(WithStandIns(text, *set, buffer), expected) << length << " " << at << " " << int(probe);
        }
      }
    }
  }
}

TEST(StandIns, TextWithoutSuchBytesIsReturnedItself) {
  std::string buffer;
  const std::string text = "procedure Draw; virtual; { \xC4\xC4 }";
  std::string_view shown = WithStandIns(text, ControlBytes(), buffer);
  EXPECT_EQ(shown.data(), text.data());
}

}  // namespace
}  // namespace unitdocs
