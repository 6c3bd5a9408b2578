#include "writers/tph/nibble_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "writers/tph/tph_test_support.h"

namespace unitdocs {
namespace {


// Code 0 is the line end, codes 1 to 13 'a' to 'm'.
constexpr CompressionTable kLetters = {2, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'};

std::string Code(const std::string& text, const CompressionTable& table = kLetters) {
  std::string coded;
  StringStream out(coded);
  NibbleStream coder(out, table);
  coder.Write(text.data(), text.size());
  coder.Write(&NibbleTextEnd, 1);
  coder.Flush();
  EXPECT_EQ(coder.Status(), StreamOk);
  return coded;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    if (!s.empty()) s += ' ';
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

TEST(NibbleStream, CodesAsTheReaderExpects) {
  struct Case {
    const char* what;
    std::string text;
    const char* coded;
  };
  const Case cases[] = {
      // 'A' has no code: 15 and its two halves, low first; the end byte too.
      {"raw bytes", std::string("A\0", 2), "1F 04 1F 00"},
      {"coded bytes", std::string("ab\0", 3), "21 F0 01"},
      // 14, the repeat count less 2, the character.
      {"run of 2", "aa", "0E F1 01"},
      {"run of 17 is one run", std::string(17, 'a'), "FE F1 01"},
      {"run of 18 is a run and a single", std::string(18, 'a'), "FE 11 1F 00"},
      {"run of raw bytes", "AAA", "1E 1F F4 01"},
      // The pending run at the end: a run of end bytes is still coded.
      {"empty text", "", "1F 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Code(c.text)), c.coded) << c.what;
}

TEST(NibbleStream, CodeOfLetsLaterEntriesWin) {
  std::string bytes;
  StringStream unused(bytes);
  CompressionTable table{};  // all codes stand for 0x00
  NibbleStream stream(unused, table);
  EXPECT_EQ(stream.CodeOf()[0], 13);
  EXPECT_EQ(stream.CodeOf()['a'], 0xFF);
}

/// Decodes coded in the three ways a reader can.
struct Decoded {
  std::string text;    // ReadText: up to the end byte
  std::vector<std::string> lines;  // ReadLine while not AtTextEnd
};

Decoded Decode(const std::string& coded, const CompressionTable& table, std::uint16_t max = 256) {
  std::string copy = coded;
  Decoded d;
  {
    StringStream in(copy);
    NibbleStream reader(in, table);
    std::vector<std::uint8_t> bytes;
    reader.ReadText(bytes);
    d.text.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(reader.AtTextEnd());
  }
  StringStream in(copy);
  NibbleStream reader(in, table);
  std::vector<char> line(max + 1u);
  while (!reader.AtTextEnd()) {
    std::uint16_t n = reader.ReadLine(line.data(), max);
    EXPECT_EQ(line[n], '\0');
    d.lines.emplace_back(line.data(), n);
  }
  return d;
}

TEST(NibbleStream, RoundTripsEveryByteAndRun) {
  std::mt19937 random(7);
  const CompressionTable tables[] = {kLetters, CompressionTable{2, 0, ' ', 'e', 0x02, 0xFF, 0x0E, 0x0F, 1 + 1, 'x',
                                                                 'y', 'z', 0xFE, 0x10, 0x20}};
  for (const CompressionTable& table : tables) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
      // Runs of every length up to 40, of bytes with and without codes; no
      // end byte inside.
      std::uint8_t c = static_cast<std::uint8_t>(random() % 2 ? "abc \xFF"[random() % 5] : random() % 256);
      if (c == NibbleTextEnd) c = 0xFF;
      text.append(random() % 8 == 0 ? random() % 40 + 1 : 1, static_cast<char>(c));
    }
    text += '\xFF';  // the flush codes 0xFF + 1 = 0x00 to end the run
    std::string coded = Code(text, table);
    Decoded d = Decode(coded, table);
    EXPECT_EQ(d.text, text);

    // Read delivers exactly the count asked, across runs and buffer refills.
    std::string copy = coded;
    StringStream in(copy);
    NibbleStream reader(in, table);
    std::string back(text.size(), '\0');
    std::size_t done = 0;
    for (std::size_t step = 1; done < text.size(); step = step * 3 % 1001 + 1) {
      std::size_t n = std::min(step, text.size() - done);
      reader.Read(back.data() + done, n);
      done += n;
    }
    EXPECT_EQ(back, text);
    EXPECT_EQ(reader.Status(), StreamOk);
    // Beyond the coded data: a read error and zeros.
    char tail[8];
    reader.Read(tail, 1);  // the end byte
    reader.Read(tail, sizeof tail);
    EXPECT_EQ(reader.Status(), StreamReadError);
    EXPECT_EQ(std::string(tail, sizeof tail), std::string(sizeof tail, '\0'));
  }
}

TEST(NibbleStream, LinesEndAtZeroBytesAndAtTheTextEnd) {
  Decoded d = Decode(Code(std::string("abc\0\0 de\0", 9)), kLetters);
  EXPECT_EQ(d.lines, (std::vector<std::string>{"abc", "", " de"}));
  // The zero bits that complete the last byte are not a further line.
  d = Decode(Code(std::string("a\0", 2)), kLetters);
  EXPECT_EQ(d.lines, std::vector<std::string>{"a"});
  // A line longer than max comes in pieces of max.
  d = Decode(Code(std::string("abcdefg\0", 8)), kLetters, 3);
  EXPECT_EQ(d.lines, (std::vector<std::string>{"abc", "def", "g"}));
  // A text without line end still ends at the end byte.
  d = Decode(Code("ab"), kLetters);
  EXPECT_EQ(d.lines, std::vector<std::string>{"ab"});
}

TEST(NibbleStream, RawCharacterAfterARunCode) {
  // 14, count 1 (3 bytes), then the character as 14 or 15 and two halves.
  for (std::uint8_t lead : {14, 15}) {
    std::string coded;
    coded += static_cast<char>(14 | 1 << 4);
    coded += static_cast<char>(lead | 1 << 4);  // 'A' = 0x41: low half 1 ...
    coded += static_cast<char>(4 | 0 << 4);     // ... high half 4, then code 0
    Decoded d = Decode(coded, kLetters);
    EXPECT_EQ(d.text, std::string("AAA\0", 4));
  }
}

TEST(NibbleStream, SeekStartsDecodingAfresh) {
  std::string coded = Code("aaaaab") + Code(std::string("cd\0", 3));
  StringStream in(coded);
  NibbleStream reader(in, kLetters);
  char c;
  reader.Read(&c, 1);
  EXPECT_EQ(c, 'a');
  reader.Seek(static_cast<std::int64_t>(Code("aaaaab").size()));
  std::vector<std::uint8_t> text;
  reader.ReadText(text);
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("cd\0", 3));
}

TEST(NibbleStream, DestructionEndsUnflushedCoding) {
  std::string coded;
  {
    StringStream out(coded);
    NibbleStream coder(out, kLetters);
    coder.Write("ab", 2);
  }
  EXPECT_EQ(Hex(coded), "21");
}

}  // namespace
}  // namespace unitdocs
