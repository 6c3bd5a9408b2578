#pragma once
// The TeX format: a LaTeX document for the unitdocs style file. Topics are
// stored as LaTeX text; the file groups them by top-level declaration, with
// the fields, methods and other members of records and objects inside their
// owner's group, and writes each topic once, later occurrences as references.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "writers/tex/tex_escape.h"
#include "writers/txt/text_help_writer.h"

namespace unitdocs {

class TextFile;

/// Topic text as LaTeX. Lists, marked blocks and unwrapped blocks are
/// environments; when one of them ends while one opened after it is still
/// open, the later ones are ended first and opened again after it, so that
/// the environments always nest.
class TexTopicWriter : public TextTopicWriter {
 public:
  /// A writer that converts source text to UTF-8 through converter
  /// (borrowed: the help writer's).
  TexTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text,
                 Utf8Converter& converter)
      : TextTopicWriter(topic, symbol, std::move(text)), converter_(converter) {}

  /// Converted and escaped, in pieces of about 80 characters joined by "%"
  /// line ends.
  void WriteText(std::string_view s) override;
  /// The escaped text and a line end; in an unwrapped block the line ends
  /// with "\newline" (after "\fs" on an empty line).
  void WriteLine(std::string_view s) override;
  /// "\keyword{" text "}{}{ref" topic "}".
  void WriteLink(std::string_view text, std::int32_t topic) override;
  /// "{\em " and "}" at every level.
  void SetEmphasis(bool on) override;
  /// Opens a helptopic environment titled s for the list that follows.
  void WriteHeading(std::string_view s) override;
  /// Closes the helptopic environment of the list; nothing when no list is open.
  void EndList() override;
  /// Flips NoWrap; ends an open line, then begins or ends the unwrapped
  /// environment.
  void ToggleWrap() override;
  /// The markedblock environment.
  void ToggleMarked() override;

  /// Ends every environment still open, the innermost first: once the
  /// markup is closed, the lists.
  void CloseLists();
  /// Forgets the environments still open without ending them, for a writer
  /// that starts over for another topic.
  void ForgetBlocks() { blocks_.clear(); }

 private:
  enum Block : std::uint8_t { BlockList, BlockMarked, BlockUnwrapped };

  /// Writes markup that begins or ends an environment, outside any emphasis.
  void WriteBlockMarkup(Block block, bool begin, std::string_view heading);
  void OpenBlock(Block block, std::string_view heading);
  /// Ends the innermost open block of that kind; false when none is open.
  bool CloseBlock(Block block);
  /// Ends the line with a plain line end: "\newline" never follows markup.
  void EndMarkupLine();
  /// CR LF; AtLineStart becomes true.
  void WriteLineEnd() {
    Append("\r\n");
    AtLineStart = true;
  }
  /// WriteText for text that needs a piece at a time, conversion, or room
  /// that the gathering buffer lacks.
  void WriteTextAside(std::string_view s, TexText where);

  Utf8Converter& converter_;
  std::vector<Block> blocks_;  // open environments, the innermost last
  std::string piece_;          // kept to save allocations
};

class TexHelpWriter : public TextHelpWriter {
 public:
  /// A writer with its index, store and topic list, or null when one of them
  /// cannot be created.
  /// Source text is converted to UTF-8 by converter (from code page 437
  /// when it is null).
  static std::unique_ptr<TexHelpWriter> Create(const WriterServices& services,
                                               std::unique_ptr<Utf8Converter> converter = nullptr);

  /// A TexTopicWriter for topic, keeping symbol for the grouping; null when
  /// no buffer can be had.
  std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol) override;
  /// Ends the topic's open markup and environments, then stores it.
  void CloseTopic(std::unique_ptr<TopicWriter> writer) override;
  /// The document: the contents first, then the topics in groups by their
  /// sort keys. Leaves the index in topic order and Topics as it was.
  WriteStatus WriteFile(std::unique_ptr<Stream> out) override;

  /// The sort key of a stored topic: group, a zero byte, the kind code
  /// (1 fields, 2 methods, 3 other members, 0 none) and the item.
  std::string SortKey(const TopicRecord& record);
  /// The name of the unit that the topic's symbol belongs to, '' for none.
  std::string_view UnitOf(const TopicRecord& record) const;

 private:
  TexHelpWriter(const WriterServices& services, std::unique_ptr<Utf8Converter> converter)
      : TextHelpWriter(services), converter_(std::move(converter)) {}

  /// A topic as the sort sees it: its key's first bytes and where its record
  /// stood. The rest of the key is taken from the record when needed.
  struct SortedTopic {
    // The key's first sixteen bytes, upper-cased, zero-padded, as big-endian
    // 32-bit halves of two words (which would pad the entry to 24 bytes).
    std::uint32_t Prefix[4];
    std::uint32_t Index;  // the record's place in Topics
  };
  /// The places in Topics of its records in the document's order: the
  /// contents first, then by sort key without regard to case, equal keys in
  /// their present order.
  std::vector<std::uint32_t> SortTopics();
  /// The group, kind and item of a sorted topic's key.
  struct KeyParts {
    std::string_view Group;
    char Kind = 0;
    std::string_view Item;
  };
  /// A stored topic's key as its parts, and the name of its item where it
  /// is known without a look-up (NoName otherwise). A key kept as text (a
  /// topic without a symbol or index entry) is put in text, which the parts
  /// then view.
  struct TopicKey {
    KeyParts Parts;
    NameId Item = NoName;
    NameId Group = NoName;     // the group's name, where the item's is known
    std::uint32_t Length = 0;  // of the whole key
  };
  TopicKey KeyOf(const TopicRecord& record, std::string& text);
  /// The parts of a key as text: up to the first zero byte, the kind, the rest.
  static KeyParts SplitKey(std::string_view key);
  /// The name of the unit that the topic's symbol belongs to, NoName for none.
  NameId UnitNameOf(const TopicRecord& record) const;
  /// The name of topic's index entry, which describes a topic without a
  /// symbol; false when the index in topic order has none.
  bool EntryNameOf(std::int32_t topic, NameId& name) const;
  /// Appends the sort key of a stored topic to key.
  void AppendSortKey(const TopicRecord& record, std::string& key);
  /// Appends name escaped (blanks as blanks), each piece after the first on
  /// a line of its own.
  void AppendEscaped(std::string& out, std::string_view name);
  /// A name and its escaped form, kept while the same name comes again.
  struct EscapedName {
    std::string Source;
    std::string Escaped;
  };
  /// name escaped as AppendEscaped does, from memo when it holds name.
  /// The view holds until memo is next given another name.
  std::string_view Escaped(EscapedName& memo, std::string_view name);
  /// What AmbiguityQualifier looks at: which names more than one index
  /// entry has, and where each topic's entries start in the index's topic order.
  struct SharedNames {
    std::vector<bool> Shared;  // by name id
    // By topic number divided by kTopicsPerFirst: the first entry of those
    // topics, -1 for none.
    std::vector<std::int32_t> First;
  };
  static constexpr std::int32_t kTopicsPerFirst = 4;
  /// The qualifier of the index entry with name id for topic when another
  /// entry has the same name; '' otherwise. REQUIRES the index in topic order,
  /// shared made from it.
  std::string_view AmbiguityQualifier(NameId id, std::int32_t topic, const SharedNames& shared) const;

  std::unique_ptr<Utf8Converter> converter_;  // source text to UTF-8, for every topic and name
  std::string piece_;  // kept to save allocations
};

}  // namespace unitdocs
