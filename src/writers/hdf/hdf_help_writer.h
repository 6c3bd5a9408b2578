#pragma once
// The HELPC .HDF format: a text file of dot directives in which every topic
// is an entry with a name, a title, further keywords and paragraphs. The
// topic writer opens paragraphs lazily, so that emphasis, marked blocks and
// the lines of unwrapped blocks each get a ".PAR" line of their own. Source
// text never writes markup: its control bytes and its "~" (which would
// delimit a link) become stand-ins, and a line it starts with "." (a
// directive) or ";" (a comment) gets a blank in front.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "writers/txt/text_help_writer.h"

namespace unitdocs {

class HdfHelpWriter;

class HdfTopicWriter : public TextTopicWriter {
 public:
  /// A writer for topic whose links name the contents topic after the
  /// MainTopic of owner (borrowed; read at each link, since the contents
  /// topic is opened before it is made the main topic).
  HdfTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text,
                 const HdfHelpWriter& owner)
      : TextTopicWriter(topic, symbol, std::move(text)), owner_(owner) {}

  /// Opens a pending paragraph first (nothing for an empty s); then s as
  /// source text.
  void WriteText(std::string_view s) override;
  /// Opens a pending paragraph first; in an unwrapped block, and for an
  /// empty line at a line start, a new paragraph is due afterwards.
  void WriteLine(std::string_view s) override;
  /// "~text~name~" with the topic's entry name.
  void WriteLink(std::string_view text, std::int32_t topic) override;
  /// Counts, and makes the text after it a paragraph of its own.
  void SetEmphasis(bool on) override;
  /// Opens a paragraph now and makes the next text start another one.
  void BreakParagraph() override;
  /// The heading in paragraphs of its own; the list after it is unwrapped.
  void WriteHeading(std::string_view s) override;
  /// The link alone on its line (width is not needed).
  void WriteLinkLine(std::string_view text, std::int16_t width, std::int32_t topic) override;
  /// Leaves the unwrapped block that the heading opened.
  void EndList() override;
  /// Flips NoWrap; a new paragraph is due.
  void ToggleWrap() override;
  /// Flips Marked; a new paragraph is due.
  void ToggleMarked() override;

  bool ParagraphPending = false;  // a paragraph must be opened before the next text

 private:
  /// Ends an open line, then ".ENDPAR" and a ".PAR" line with the present
  /// emphasis and marking.
  void OpenParagraph();

  const HdfHelpWriter& owner_;
  std::string text_;  // source text with stand-ins, kept to save allocations
};

class HdfHelpWriter : public TextHelpWriter {
 public:
  /// A writer with its index, store and topic list, or null when one of them
  /// cannot be created. Later names of a variable list share a topic.
  static std::unique_ptr<HdfHelpWriter> Create(const WriterServices& services);

  /// An HdfTopicWriter for topic; null when no buffer can be had.
  std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol) override;
  /// The three header lines, then one entry per stored topic that has index
  /// entries, in topic order.
  WriteStatus WriteFile(std::unique_ptr<Stream> out) override;

  /// The most bytes of an entry name.
  static constexpr std::size_t kTopicNameSize = 20;
  /// The entry name of topic at name (kTopicNameSize bytes of room), and its
  /// length: "overview" for the main topic, else "topic_" and the number.
  std::size_t TopicName(std::int32_t topic, char* name) const;

 private:
  explicit HdfHelpWriter(const WriterServices& services) : TextHelpWriter(services) { MembersShareTopic = true; }
};

}  // namespace unitdocs
