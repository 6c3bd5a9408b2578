#pragma once
// The writer of one help topic: the parser's whole vocabulary for topic text.
// Each output format derives its own class and overrides what its markup
// needs; the base gives the behaviour that the formats share.

#include <cstdint>
#include <memory>
#include <string_view>

#include "writers/base/gathering_stream.h"

namespace unitdocs {

class HelpWriter;

class TopicWriter {
 public:
  /// A writer for topic, appending to text (which it owns; may be null until
  /// a derived constructor sets it). AtLineStart starts true.
  TopicWriter(std::int32_t topic, std::unique_ptr<Stream> text);
  TopicWriter(const TopicWriter&) = delete;
  TopicWriter& operator=(const TopicWriter&) = delete;

  // The operations in their fixed order; an operation that a class leaves
  // abstract ends the run with run-time error 211.

  /// Destroys Text.
  virtual ~TopicWriter();
  /// Next decoded line of a reopened topic into buffer (max bytes and a zero
  /// byte); returns its length. Abstract here.
  virtual std::uint16_t ReadLine(char* buffer, std::uint16_t max);
  /// True while a reopened topic has text left to read. Abstract here.
  virtual bool MoreText();
  /// Appends s (nothing for an empty s, which leaves AtLineStart as it was).
  virtual void WriteText(std::string_view s);
  /// WriteText(s), then CR LF; AtLineStart becomes true.
  virtual void WriteLine(std::string_view s);
  /// A cross-reference showing text and leading to topic. Abstract here.
  virtual void WriteLink(std::string_view text, std::int32_t topic);
  /// Nestable emphasis: counts EmphasisDepth up (on) or down (off). An
  /// unbalanced off leaves the depth at 0, so EndEmphasis never loops
  /// through a wrapped counter. (Here, so that the formats' own calls of it
  /// cost no call.)
  virtual void SetEmphasis(bool on) {
    if (on) {
      ++EmphasisDepth;
    } else if (EmphasisDepth != 0) {
      --EmphasisDepth;
    }
  }
  /// Closes every open emphasis through SetEmphasis(false).
  virtual void EndEmphasis();
  /// Ends the paragraph so that one empty line follows it.
  virtual void BreakParagraph();
  /// A section heading on a line of its own, emphasised, in paragraphs of its own.
  virtual void WriteHeading(std::string_view s);
  /// One link list entry: the link, then blanks up to width + 1, then a line end.
  virtual void WriteLinkLine(std::string_view text, std::int16_t width, std::int32_t topic);
  /// Ends the list that followed a heading; nothing here.
  virtual void EndList();
  /// Enters or leaves an unwrapped block: flips NoWrap.
  virtual void ToggleWrap();
  /// Enters or leaves a marked block: flips Marked.
  virtual void ToggleMarked();

  std::unique_ptr<Stream> Text;  // the topic's text so far
  // Text itself when the help writer that made this writer gathers it, so
  // that the text goes in without a call through the stream's table; else null.
  GatheringStream* Gathering = nullptr;
  std::int32_t Topic = 0;
  bool AtLineStart = true;
  bool NoWrap = false;             // inside an unwrapped block
  bool Marked = false;             // inside a marked block
  std::uint8_t EmphasisDepth = 0;  // nesting of SetEmphasis(true)
  // The help writer that made this writer and may keep it, once the topic is
  // closed, for its next topic; null for every other writer.
  const HelpWriter* Keeper = nullptr;

 protected:
  /// Appends the bytes of s to Text as they are.
  void Append(std::string_view s) {
    if (Gathering != nullptr) {
      Gathering->Put(s.data(), s.size());
    } else {
      Text->Write(s.data(), s.size());
    }
  }
};

}  // namespace unitdocs
