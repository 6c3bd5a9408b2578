#pragma once
// One HTML page that any browser opens: every topic is a section whose id is
// built from its qualified name (Shapes.TShape.Draw), shown alone while it is
// the page's target, so that links are plain fragment links and the
// browser's back and forward buttons walk the topics read. Beside the topics
// stands the index with a filter box. The style sheet and the script are in
// the page itself.
//
// Topics are stored as HTML fragments. A link is stored with its topic
// number in place of the target's id (the id is known only when every topic
// is in), and WriteFile puts the ids in.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "writers/base/append_buffer.h"
#include "writers/html/html_escape.h"
#include "writers/txt/text_help_writer.h"

namespace unitdocs {

class Scope;
class TextFile;

/// Marks the topic number of a stored link: the byte, the number in
/// decimal, the byte again. Stored text holds it nowhere else, since every
/// control byte of the source is written as a stand-in.
constexpr char HtmlLinkMark = '\x01';

class HtmlTopicWriter : public TextTopicWriter {
 public:
  /// A writer for topic appending HTML to text (owned); converter turns
  /// source text into UTF-8 (borrowed from the help writer).
  HtmlTopicWriter(std::int32_t topic, unitdocs::Symbol* symbol, std::unique_ptr<Stream> text,
                  Utf8Converter& converter);

  /// Escaped text, in a paragraph or a preformatted block opened as needed.
  void WriteText(std::string_view s) override;
  /// The text and a line end; an empty line ends a wrapped paragraph.
  void WriteLine(std::string_view s) override;
  /// An <a> to topic showing text.
  void WriteLink(std::string_view text, std::int32_t topic) override;
  /// Counts; bold at the outer level. A paragraph that opens emphasised is
  /// a declaration, shown preformatted until the emphasis ends.
  void SetEmphasis(bool on) override;
  /// Ends the paragraph.
  void BreakParagraph() override;
  /// An <h3>; the list after it is preformatted, a line per entry.
  void WriteHeading(std::string_view s) override;
  /// Ends the list that followed a heading.
  void EndList() override;
  /// Flips NoWrap; unwrapped lines form a preformatted block.
  void ToggleWrap() override;
  /// Flips Marked; a marked block is a <div class="marked">.
  void ToggleMarked() override;

  /// Closes the open paragraph or block. The help writer calls it when the
  /// topic is closed, after the open markup.
  void CloseBlock();
  /// Starts the blocks over as a new writer would, for the next topic of a
  /// kept writer.
  void ForgetBlocks();

 private:
  enum Block : std::uint8_t { NoBlock, Paragraph, Preformatted };
  bool Unwrapped() const { return NoWrap || inList_; }
  /// Markup, which leaves AtLineStart as it is.
  void Raw(std::string_view markup);
  /// Opens what the next text goes into: closes a block that has ended,
  /// opens a paragraph or a preformatted block, opens bold. Most text goes
  /// on in the block the text before it went into, which needs nothing.
  void BeginText() {
    if (block_ == NoBlock || blockEnded_ || (EmphasisDepth > 0 && !bold_)) OpenForText();
  }
  void OpenForText();
  /// Appends s as it is when it stays as it is (true); else false, with
  /// nothing appended.
  bool AppendAsIs(std::string_view s);
  /// Appends source text to piece_, in UTF-8 and escaped.
  void AppendText(std::string_view s);

  Utf8Converter& converter_;
  Block block_ = NoBlock;
  bool declaration_ = false;   // the open block is a declaration
  bool bold_ = false;          // a <b> is open
  bool blockEnded_ = false;    // the open block ends before the next text
  bool inList_ = false;        // between a heading and the end of its list
  std::string heldBlanks_;     // blanks before the first text of a wrapped block
  std::string piece_;          // kept to save allocations
};

/// The bytes of the page on their way to the file.
using PageText = AppendBuffer;

class HtmlHelpWriter : public TextHelpWriter {
 public:
  /// A writer with its index, store and topic list, or null when one of them
  /// cannot be created. Source text is turned into UTF-8 by converter.
  /// Later names of a variable list share a topic, as in the .HDF and .TPH
  /// files. REQUIRES converter->IsOpen().
  static std::unique_ptr<HtmlHelpWriter> Create(const WriterServices& services,
                                                std::unique_ptr<Utf8Converter> converter);

  /// An HtmlTopicWriter for topic; null when no buffer can be had.
  std::unique_ptr<TopicWriter> NewTopic(std::int32_t topic, Symbol* symbol) override;
  /// Closes the topic's open markup and block, then stores it.
  void CloseTopic(std::unique_ptr<TopicWriter> writer) override;
  /// The page: head with style sheet, the index with its filter box, one
  /// section per stored topic in topic order, the script.
  WriteStatus WriteFile(std::unique_ptr<Stream> out) override;

  /// The id of each stored topic, by topic number ('' for none): its
  /// qualified name, "Contents" for the main topic; when topics share a
  /// name, the first in topic order keeps it and the others get "~2", "~3",
  /// ... after it.
  std::vector<std::string> TopicAnchors();

 private:
  HtmlHelpWriter(const WriterServices& services, std::unique_ptr<Utf8Converter> converter)
      : TextHelpWriter(services), converter_(std::move(converter)) {
    MembersShareTopic = true;
  }
  /// Appends source text to out, in UTF-8 and escaped.
  void AppendText(std::string_view s, std::string& out) {
    if (HtmlTextStaysAsIs(s)) {
      out.append(s);
    } else {
      AppendHtmlText(converter_->Convert(s), out);
    }
  }
  void AppendText(std::string_view s, PageText& out) {
    if (CopyIfStaysAsIs(s, out.Room(s.size()))) {
      out.Took(s.size());
    } else {
      escaped_.clear();
      AppendHtmlText(converter_->Convert(s), escaped_);
      out.Append(escaped_);
    }
  }

  /// Learns which topics are stored and where each one's id comes from,
  /// and numbers the ids that topics share.
  void PrepareAnchors();
  /// True when topic is stored, and so has an id. REQUIRES PrepareAnchors().
  bool HasAnchor(std::int32_t topic) const {
    return topic >= 0 && static_cast<std::size_t>(topic) < anchorOf_.size() && anchorOf_[topic] != 0;
  }
  /// Appends the id of stored topic to out (a std::string or a PageText),
  /// without its number.
  template <class Out>
  void AppendBaseAnchor(std::int32_t topic, Out& out);
  /// Appends the id of stored topic to out.
  template <class Out>
  void AppendAnchor(std::int32_t topic, Out& out);
  /// Appends name to out as AppendAnchorName does.
  template <class Out>
  void AppendName(std::string_view name, Out& out);

  /// The stored topic's length bytes at offset, read through the window.
  std::string_view StoredText(HelpFileText& output, std::int64_t offset, std::uint32_t length);
  /// Appends a stored topic's text to the page with the ids of its links
  /// put in; a link to a topic that was never stored loses its target.
  void WriteTopicText(std::string_view text);
  /// Hands the page gathered so far to output once it holds atLeast bytes.
  void PutPage(HelpFileText& output, std::size_t atLeast);

  std::unique_ptr<Utf8Converter> converter_;
  // The ids are not kept: each is made again where it is written, from
  // where it comes from, which a run of many topics keeps in 4 bytes each.
  // By topic number: 0 when the topic is not stored; else kEntryBit and
  // the index entry that names it, kNoSource for neither, or 1 plus the
  // place of its first record among the Topics.
  // kNumberedBit marks a topic whose id is numbered.
  static constexpr std::uint32_t kEntryBit = 0x80000000u;
  static constexpr std::uint32_t kNumberedBit = 0x40000000u;
  static constexpr std::uint32_t kSourceMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t kNoSource = kSourceMask;
  std::vector<std::uint32_t> anchorOf_;
  std::vector<std::pair<std::int32_t, std::int32_t>> numbered_;  // topic and number, by topic
  /// The id part that the members of scope share: their owners' names with
  /// a dot between and one after; made once for the scopes in use.
  std::string_view ScopePrefix(const Scope* scope);
  struct ScopeSlot {
    const Scope* Owner = nullptr;  // null for a free slot
    std::string Prefix;
    std::uint64_t PrefixHash = 0;  // the hash of an id as far as Prefix
  };
  /// The slot of scope with its prefix made, or null for an empty prefix.
  const ScopeSlot* ScopeSlotOf(const Scope* scope);
  /// A hash of the id that AppendBaseAnchor gives topic: equal for equal ids.
  std::uint32_t BaseAnchorHash(std::int32_t topic);
  // The slot that ScopeSlotOf gave last: ids are mostly made in topic
  // order, where the members of one scope stand together.
  const Scope* lastScope_ = nullptr;
  const ScopeSlot* lastSlot_ = nullptr;
  static constexpr std::size_t kScopeSlots = 2048;
  std::vector<ScopeSlot> scopeSlots_;
  std::vector<const Symbol*> path_;
  /// Appends the id of stored topic to the page, kept among the recent ones.
  void AppendRecentAnchor(std::int32_t topic);
  /// The ids that links and sections were given last, by topic number modulo
  /// their count. Most links go where a link shortly before went, and a
  /// topic's members, which its text links to, follow it.
  struct LinkId {
    std::int32_t Topic = -1;
    std::uint8_t Length = 0;
    char Text[59];
  };
  static constexpr std::size_t kLinkIds = 256;
  std::vector<LinkId> linkIds_;
  std::string anchor_;
  // The index and the topics go to the file kPage bytes at a time.
  static constexpr std::size_t kPage = 16 * 1024;
  PageText page_;
  std::string escaped_;  // escaped text on its way to the page
  // The bytes of the store from windowStart_ on, windowLength_ of them;
  // a topic longer than the window is read into stored_.
  static constexpr std::size_t kWindow = 16 * 1024;
  std::unique_ptr<char[]> window_;
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::int64_t storeSize_ = 0;
  std::string stored_;
};

}  // namespace unitdocs
