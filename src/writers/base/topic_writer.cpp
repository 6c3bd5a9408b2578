/*
 * Builds headings, paragraph breaks and link lines out of the virtual WriteLine, WriteLink and
 * SetEmphasis, so a format that overrides those changes the composed operations too. Base text and
 * line ends go through Append, while AtLineStart tells BreakParagraph whether a line is still
 * open.
 */
#include "writers/base/topic_writer.h"

#include <string>

#include "storage/stream.h"
#include "util/run_end.h"

namespace unitdocs {

namespace {
constexpr char kLineEnd[2] = {'\r', '\n'};
constexpr std::string_view kBlanks =
    "                                                                "
    "                                                                ";
}  // namespace

TopicWriter::TopicWriter(std::int32_t topic, std::unique_ptr<Stream> text) : Text(std::move(text)), Topic(topic) {}

TopicWriter::~TopicWriter() = default;

std::uint16_t TopicWriter::ReadLine(char*, std::uint16_t) { RunError(211); }

bool TopicWriter::MoreText() { RunError(211); }

void TopicWriter::WriteText(std::string_view s) {
  if (s.empty()) return;
  AtLineStart = false;
  Append(s);
}

void TopicWriter::WriteLine(std::string_view s) {
  if (!s.empty()) WriteText(s);  // every format's WriteText does nothing for an empty s
  AtLineStart = true;
  Append(std::string_view(kLineEnd, 2));
}

void TopicWriter::WriteLink(std::string_view, std::int32_t) { RunError(211); }

// Each pass relies on the SetEmphasis override lowering EmphasisDepth; one that did not would loop
// forever.
void TopicWriter::EndEmphasis() {
  while (EmphasisDepth != 0) SetEmphasis(false);
}

void TopicWriter::BreakParagraph() {
  // An open line needs its own end first, or the next call would only close it and leave no empty
  // line.
  if (!AtLineStart) WriteLine("");
  WriteLine("");
}

void TopicWriter::WriteHeading(std::string_view s) {
  BreakParagraph();
  SetEmphasis(true);
  WriteLine(s);
  SetEmphasis(false);
  BreakParagraph();
}

void TopicWriter::WriteLinkLine(std::string_view text, std::int16_t width, std::int32_t topic) {
  WriteLink(text, topic);
  // Signed, since text may be longer than width: width 20 with 5 bytes gives 16 blanks, with 30
  // bytes -9, so just the line end.
  std::int64_t blanks = static_cast<std::int64_t>(width) + 1 - static_cast<std::int64_t>(text.size());
  if (blanks <= 0) {
    WriteLine("");
  } else if (blanks <= static_cast<std::int64_t>(kBlanks.size())) {
    WriteLine(kBlanks.substr(0, static_cast<std::size_t>(blanks)));
  } else {
    WriteLine(std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

void TopicWriter::EndList() {}

void TopicWriter::ToggleWrap() { NoWrap = !NoWrap; }

void TopicWriter::ToggleMarked() { Marked = !Marked; }

}  // namespace unitdocs
