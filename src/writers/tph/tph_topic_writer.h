#pragma once
// The writer of one .TPH topic. Its text is what the IDE shows, uncoded:
// every line ends with 0x00, a link's shown text stands between two 0x02
// bytes, 0x05 switches a marked block, and a line that starts with a blank is
// shown without wrapping. Emphasis is only counted; the format has none.
// The n-th link leads to the n-th topic of Keywords. Control bytes of source
// text are written as stand-ins, so that none of them ends a line or a
// record's text, opens a link or switches a block.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "writers/base/topic_writer.h"

namespace unitdocs {

class NibbleStream;

class TphTopicWriter : public TopicWriter {
 public:
  /// A writer for topic appending to text (owned; may be null for a topic
  /// that is being read back) with room for capacity link targets. Check
  /// Constructed afterwards.
  TphTopicWriter(std::int32_t topic, std::unique_ptr<Stream> text, std::uint16_t capacity = 5);
  ~TphTopicWriter() override;

  /// The next line of a topic read back, without its 0x00; 0 at the end.
  std::uint16_t ReadLine(char* buffer, std::uint16_t max) override;
  /// True while a topic read back has a line left.
  bool MoreText() override;
  /// Source text, control bytes as stand-ins.
  void WriteText(std::string_view s) override;
  /// WriteText(s) and 0x00; inside an unwrapped block the next line starts
  /// with a blank at once.
  void WriteLine(std::string_view s) override;
  /// 0x02, text, 0x02, and topic as the next link target.
  void WriteLink(std::string_view text, std::int32_t topic) override;
  /// Ends an open line, then a line holding one blank.
  void BreakParagraph() override;
  /// Flips NoWrap; the current line (at its start) or the next one starts
  /// with a blank.
  void ToggleWrap() override;
  /// 0x05, then flips Marked.
  void ToggleMarked() override;

  /// True when the keyword block was allocated.
  bool Constructed() const { return Keywords != nullptr; }
  /// Number of link targets recorded.
  std::uint16_t KeywordCount() const { return Keywords[2]; }
  /// The i-th link target, REQUIRES i < KeywordCount().
  std::uint16_t KeywordAt(std::uint16_t i) const { return Keywords[3 + i]; }
  /// Replaces the link targets with count words from targets (a keyword
  /// record read back); false when no block can hold them.
  bool SetKeywords(const std::uint16_t* targets, std::uint16_t count);
  /// Makes text (a coded record read back) the writer's Text.
  void SetCodedText(std::unique_ptr<NibbleStream> text);
  /// The coded stream that Text is, or null when Text is uncoded.
  NibbleStream* CodedText() const { return coded_; }

  // The keyword record's data: the words 0 and 0, the count, then
  // KeywordCapacity link targets.
  std::unique_ptr<std::uint16_t[]> Keywords;
  std::uint16_t KeywordCapacity = 0;

 private:
  bool GrowKeywords(std::uint32_t capacity);

  NibbleStream* coded_ = nullptr;  // Text, when it decodes a coded record
  std::string link_;               // the bytes of the last link, kept to save allocations
  std::string text_;               // source text with stand-ins, likewise
};

}  // namespace unitdocs
