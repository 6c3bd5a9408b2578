#include "writers/tph/tph_topic_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "storage/stream.h"
#include "writers/base/stand_ins.h"
#include "writers/tph/nibble_stream.h"

namespace unitdocs {

namespace {
constexpr char kLineEnd = 0x00;
constexpr char kLink = 0x02;
constexpr char kMarkedBlock = 0x05;
constexpr std::uint32_t kMostKeywords = 0xFFFF;  // the count is a 16-bit word
constexpr CharSet kStandIns = ControlBytes();
}  // namespace

TphTopicWriter::TphTopicWriter(std::int32_t topic, std::unique_ptr<Stream> text, std::uint16_t capacity)
    : TopicWriter(topic, std::move(text)) {
  GrowKeywords(capacity);
}

TphTopicWriter::~TphTopicWriter() = default;

// Moves the three header words and the recorded targets to a new block, so capacity must be at
// least KeywordCount() and at most 65535.
bool TphTopicWriter::GrowKeywords(std::uint32_t capacity) {
  // A shortage ends the run: a topic without its links would not.
  std::unique_ptr<std::uint16_t[]> block(new std::uint16_t[3 + capacity]);
  if (Keywords) {
    std::memcpy(block.get(), Keywords.get(), (3 + std::size_t{KeywordCount()}) * sizeof(std::uint16_t));
  } else {
    block[0] = block[1] = block[2] = 0;
  }
  Keywords = std::move(block);
  KeywordCapacity = static_cast<std::uint16_t>(capacity);
  return true;
}

bool TphTopicWriter::SetKeywords(const std::uint16_t* targets, std::uint16_t count) {
  // Dropping the old block first makes GrowKeywords start from a zeroed header instead of copying
  // old targets; targets must therefore not point into that block.
  Keywords.reset();
  if (!GrowKeywords(count)) return false;
  std::copy(targets, targets + count, Keywords.get() + 3);
  Keywords[2] = count;
  return true;
}

void TphTopicWriter::SetCodedText(std::unique_ptr<NibbleStream> text) {
  coded_ = text.get();
  Text = std::move(text);
}

void TphTopicWriter::WriteText(std::string_view s) { TopicWriter::WriteText(WithStandIns(s, kStandIns, text_)); }

void TphTopicWriter::WriteLine(std::string_view s) {
  WriteText(s);
  Text->Write(&kLineEnd, 1);
  AtLineStart = true;
  if (NoWrap) WriteText(" ");
}

void TphTopicWriter::BreakParagraph() {
  if (!AtLineStart) WriteLine("");
  WriteLine(" ");
}

void TphTopicWriter::WriteLink(std::string_view text, std::int32_t topic) {
  link_.clear();
  link_ += kLink;
  link_ += WithStandIns(text, kStandIns, text_);
  link_ += kLink;
  // The base method is called because this class's WriteText would replace the two 0x02 bytes.
  TopicWriter::WriteText(link_);
  std::uint16_t count = KeywordCount();
  // A full block of 5 grows to 37, then to 74; 40000 would double to 80000 and is held at 65535.
  if (count >= KeywordCapacity && count < kMostKeywords) {
    // Doubling keeps a topic with many links linear; a block that cannot
    // grow keeps its capacity and the link goes unrecorded.
    GrowKeywords(std::min<std::uint32_t>(std::max<std::uint32_t>(count + 32u, 2u * count), kMostKeywords));
  }
  if (count < KeywordCapacity) {
    Keywords[3 + count] = static_cast<std::uint16_t>(topic);
    Keywords[2] = static_cast<std::uint16_t>(count + 1);
  }
}

void TphTopicWriter::ToggleWrap() {
  NoWrap = !NoWrap;
  if (AtLineStart) {
    WriteText(" ");
  } else {
    WriteLine("");
  }
}

void TphTopicWriter::ToggleMarked() {
  TopicWriter::WriteText(std::string_view(&kMarkedBlock, 1));
  Marked = !Marked;
}

bool TphTopicWriter::MoreText() {
  if (!Text || Text->Status() != StreamOk) return false;
  if (coded_ != nullptr) return !coded_->AtTextEnd();
  return Text->GetPos() < Text->GetSize();
}

std::uint16_t TphTopicWriter::ReadLine(char* buffer, std::uint16_t max) {
  // The buffer needs max + 1 bytes, since a full read puts the terminator at buffer[max]. An empty
  // line also returns 0, so only MoreText tells it from the end.
  buffer[0] = '\0';
  if (!MoreText()) return 0;
  if (coded_ != nullptr) return coded_->ReadLine(buffer, max);
  // One read of what the line can hold, then back to just after its 0x00.
  std::int64_t pos = Text->GetPos();
  std::int64_t left = Text->GetSize() - pos;
  std::uint16_t n = static_cast<std::uint16_t>(std::min<std::int64_t>(left, max));
  Text->Read(buffer, n);
  const char* end = static_cast<const char*>(std::memchr(buffer, kLineEnd, n));
  if (end != nullptr) {
    std::uint16_t length = static_cast<std::uint16_t>(end - buffer);
    // With pos 100 and the 0x00 at index 7, the next read starts at 108 and 7 is returned.
    Text->Seek(pos + length + 1);
    return length;
  }
  buffer[n] = '\0';
  Text->Reset();
  return n;
}

}  // namespace unitdocs
