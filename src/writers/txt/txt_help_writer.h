#pragma once
// The LEAFCOMP .TXT format: plain text with "!" directives and single-byte
// control codes (2 emphasis, 3 marked block, 4 and 5 around a link). Source
// text never writes them: its control bytes become stand-ins, and a line it
// starts with "!" (a directive) or ";" (a comment) gets a blank in front.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "writers/txt/text_help_writer.h"

namespace unitdocs {

class TxtTopicWriter : public TextTopicWriter {
 public:
  using TextTopicWriter::TextTopicWriter;

  /// Source text: control bytes as stand-ins, a blank before a "!" or ";"
  /// that would start a line.
  void WriteText(std::string_view s) override;
  /// Byte 4, the topic in decimal, byte 5, text, byte 5.
  void WriteLink(std::string_view text, std::int32_t topic) override;
  /// Byte 2 where the outermost emphasis opens or closes.
  void SetEmphasis(bool on) override;
  /// Ends an open line, then the lines "!LINE" and "!NOWRAP" or "!WRAP".
  void ToggleWrap() override;
  /// Byte 3 at both ends of the block.
  void ToggleMarked() override;

 private:
  std::string text_;  // source text with stand-ins, kept to save allocations
};

class TxtHelpWriter : public TextHelpWriter {
 public:
  /// A writer with its index, store and topic list, or null when one of them
  /// cannot be created.
  static std::unique_ptr<TxtHelpWriter> Create(const WriterServices& services);

  /// A TxtTopicWriter for topic; null when no buffer can be had.
  std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol) override;
  /// "!WIDTH 78", then one block per index entry whose topic was stored, in
  /// topic order.
  WriteStatus WriteFile(std::unique_ptr<Stream> out) override;

 private:
  explicit TxtHelpWriter(const WriterServices& services) : TextHelpWriter(services) {}
};

}  // namespace unitdocs
