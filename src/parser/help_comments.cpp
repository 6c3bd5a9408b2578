// Help comments: the comment lines after a declaration become its help text;
// brace comments that open with "#" and a letter are markup ("#F" unwrapped
// blocks, "#M" marked blocks, "#X" "See also" lists, "#T" free-standing
// topics, "#Z" hiding).

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "collections/name_pool.h"
#include "parser/parser.h"

#include "platform/code_page.h"
#include "scanner/directives.h"
#include "scanner/scanner.h"
#include "symbols/symbol_table.h"
#include "util/errors.h"
#include "util/settings.h"
#include "util/strings.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The cleaned text of a comment piece into out; fixedFont keeps leading blanks.
void CleanCommentInto(std::string_view t, bool fixedFont, std::string& out) {
  if (!t.empty() && t.front() == '{') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  }
  if (!t.empty() && t.back() == '}') t.remove_suffix(1);
  if (t.size() >= 2) {
    if (t.substr(0, 2) == "(*") t.remove_prefix(2);
    // A closing "*)" goes only when it is the first one and ends the text:
    // text that does not end in one is not searched.
    if (t.ends_with("*)") && t.find("*)") + 2 == t.size()) t.remove_suffix(2);
  }
  if (!fixedFont)
    while (!t.empty() && IsControlOrBlank(t.front())) t.remove_prefix(1);
  if (t.size() >= 2) {
    // Likewise the line end.
    if (t.ends_with("\r\n") && t.find("\r\n") + 2 == t.size()) {
      t.remove_suffix(2);
      while (!t.empty() && IsControlOrBlank(t.back())) t.remove_suffix(1);
    }
  }
  out.clear();
  if (!t.empty() && t.front() == '!') out.push_back(' ');
  out.append(t);
}

}  // namespace

Parser::MarkupCode Parser::MarkupKind(std::string_view text) {
  // "#Z" hides in either form of comment, as the comment hook reads it; the
  // other markup is only in brace comments.
  if (text.size() >= 4 && text.substr(0, 3) == "(*#" && UpperChar(text[3]) == 'Z') return MarkupHide;
  if (text.size() < 3 || text[0] != '{' || text[1] != '#') return MarkupPlain;
  switch (UpperChar(text[2])) {
    case 'F': return MarkupFixed;
    case 'M': return MarkupMarked;
    case 'X': return MarkupSeeAlso;
    case 'T': return MarkupTopic;
    case 'Z': return MarkupHide;
    default: return MarkupPlain;
  }
}

std::string Parser::CleanComment(std::string_view text) const {
  std::string out;
  CleanCommentInto(text, FixedFont, out);
  return out;
}

void Parser::HideHook() {
  // Every comment piece comes here, and few are markup: "#" must follow the
  // brace or the "(*" for the toggle to be read at all.
  const std::string& text = scan().TokenText;
  if (text.size() < 3 || !((text[0] == '{' && text[1] == '#') || (text[0] == '(' && text[2] == '#'))) return;
  ParseToggle("#Z", text, Hidden);
}

bool Parser::HandleComment(bool& resumeAtComment) {
  Scanner& s = scan();
  const bool writing = run_.WritePass;
  switch (MarkupKind(s.TokenText)) {
    case MarkupPlain: {
      // One help line per piece; a comment over several lines arrives as one
      // piece per line.
      bool continued = false;
      do {
        if (writing) {
          AddHelpLine(s.TokenText);
          s.TokenText.clear();
        }
        continued = s.InComment;
        if (!continued && IsControlOrBlank(s.LookaheadChar) && !(EchoDeclaration && !Hidden)) {
          // A comment of one piece with a blank or the line end after it:
          // nothing is echoed, and what follows it up to the next token that
          // counts is passed in place, as the caller would pass it next.
          s.NextTokenPastBlanks(true);
          resumeAtComment = true;
          return false;
        }
        EchoToken();
      } while (s.InComment);
      if (continued) {
        // The current token is the comment's last piece.
        if (writing && !IsLineEnd()) {
          AddHelpLine(s.TokenText);
          s.TokenText.clear();
        }
      } else {
        resumeAtComment = true;  // the current token follows the comment
      }
      return false;
    }
    case MarkupFixed:
      if (writing && !Hidden) {
        if (HelpLineCount < MaxHelpLines) LineStyle[HelpLineCount + 1] |= 2;
        FixedFont = !FixedFont;
        s.TokenText.clear();
      }
      return false;
    case MarkupMarked:
      if (writing && !Hidden) {
        if (HelpLineCount < MaxHelpLines) LineStyle[HelpLineCount + 1] |= 4;
        s.TokenText.clear();
      }
      return false;
    case MarkupSeeAlso:
      if (writing && !Hidden) {
        ParseSeeAlso();
        s.TokenText.clear();
      }
      return false;
    case MarkupHide:
      s.TokenText.clear();  // the comment hook has acted on it
      return false;
    case MarkupTopic:
      return true;
  }
  return false;
}

void Parser::AddHelpLine(std::string_view text) {
  if (HelpLineCount >= MaxHelpLines || Hidden) return;
  ++HelpLineCount;
  std::string& line = HelpLines[HelpLineCount];
  CleanCommentInto(text, FixedFont, line);
  if (line.size() > MaxHelpLineLength) {
    // A UTF-8 source loses the whole character that the cut would split.
    bool utf8 = run_.Settings.SourceCodePage == CodePageUtf8;
    line.resize(utf8 ? Utf8CutLength(line, MaxHelpLineLength) : MaxHelpLineLength);
  }
  if (HelpLineCount < MaxHelpLines) LineStyle[HelpLineCount + 1] = 0;
}

void Parser::ResetHelpLines() {
  HelpLineCount = 0;
  LineStyle[1] = 0;
}

void Parser::ParseSeeAlso() {
  const std::string& token = scan().TokenText;
  std::string trimmed = TrimBoth(token.size() > 3 ? std::string_view(token).substr(3) : std::string_view());
  std::string_view text = trimmed;
  for (;;) {
    std::size_t blank = text.find(' ');
    std::size_t close = text.find('}');
    if (close == std::string_view::npos) return;
    std::string_view name = text.substr(0, blank != std::string_view::npos ? blank : close);
    // The list has room for MaxSeeAlso names; later ones are refused. A
    // blank before the brace or two blanks in a row name nothing.
    if (!name.empty() && SeeAlsoCount < MaxSeeAlso) {
      ++SeeAlsoCount;
      SeeAlsoList[SeeAlsoCount].Name.assign(name);
      SeeAlsoList[SeeAlsoCount].Topic = TopicOf(name);
    }
    if (blank == std::string_view::npos) return;
    text.remove_prefix(blank + 1);
  }
}

std::vector<Parser::SeeAlsoEntry> Parser::TakeSeeAlso(int from) {
  std::vector<SeeAlsoEntry> taken;
  if (Hidden || SeeAlsoCount <= from) return taken;
  taken.reserve(static_cast<std::size_t>(SeeAlsoCount - from));
  for (int i = from + 1; i <= SeeAlsoCount; ++i) taken.push_back(std::move(SeeAlsoList[i]));
  SeeAlsoCount = from;
  return taken;
}

void Parser::PutBackSeeAlso(std::vector<SeeAlsoEntry> entries) {
  for (SeeAlsoEntry& entry : entries) {
    if (SeeAlsoCount >= MaxSeeAlso) break;
    SeeAlsoList[++SeeAlsoCount] = std::move(entry);
  }
}

std::string Parser::ReadTopicName() {
  Scanner& s = scan();
  std::string cleaned = CleanComment(s.TokenText);
  std::string name = TrimBoth(cleaned.size() > 2 ? std::string_view(cleaned).substr(2) : std::string_view());
  if (name.empty()) FatalError("Topic name expected");
  if (!Hidden) ResetHelpLines();
  std::size_t blank = name.find(' ');
  if (blank != std::string::npos) {
    AddHelpLine(std::string_view(name).substr(blank + 1));
    name.resize(blank);
  }
  s.TokenText.clear();
  return name;
}

Symbol* Parser::TopicSymbol(std::string_view name) const {
  // Only the symbol pass 1 declared under this name counts: a dotted name is
  // declared whole but looked up by its parts, and must not reach a member.
  Symbol* symbol = symbols().FindSymbol(name);
  return symbol && CompareNames(symbols().SymbolName(*symbol), name) == 0 ? symbol : nullptr;
}

void Parser::TopicComment() {
  const std::string name = ReadTopicName();
  if (run_.CollectPass) {
    DeclareSymbol(name, KindTopic);
    NextSignificant();
    return;
  }
  if (Hidden) {
    NextSignificant();
    return;
  }
  OpenSymbolTopic(TopicSymbol(name));
  NextSignificant();
  WriteHelpText();
  WriteSeeAlso();
}

void Parser::ApplyLineStyle(std::uint8_t style) {
  TopicWriter* topic = run_.CurrentTopic.get();
  if (style & 2) topic->ToggleWrap();
  if (style & 4) topic->ToggleMarked();
}

void Parser::WriteHelpText() {
  TopicWriter* topic = run_.CurrentTopic.get();
  if (Hidden || !topic) return;
  topic->EndEmphasis();
  if (HelpLineCount == 0) return;
  topic->BreakParagraph();
  if (HelpLineCount == 1) {
    // A one-line help text ends with a full stop unless it ends in punctuation.
    std::string line = TrimTrailing(HelpLines[1]);
    if (!line.empty() && IsAsciiLetterOrDigit(line.back())) {
      line.push_back('.');
      if (line.size() > MaxHelpLineLength) line.resize(MaxHelpLineLength);
      HelpLines[1] = std::move(line);
    }
  }
  for (int i = 1; i <= HelpLineCount; ++i) {
    ApplyLineStyle(LineStyle[i]);
    WriteHelpLine(HelpLines[i]);
    topic->WriteLine("");
  }
  if (HelpLineCount < MaxHelpLines) ApplyLineStyle(LineStyle[HelpLineCount + 1]);
  ResetHelpLines();
}

void Parser::WriteHelpLine(std::string_view line) {
  TopicWriter* topic = run_.CurrentTopic.get();
  if (!topic) return;
  for (;;) {
    std::size_t first = line.find(LinkMark);
    if (first == std::string_view::npos) break;
    std::size_t second = line.find(LinkMark, first + 1);
    if (second == std::string_view::npos || second == first + 1) break;
    topic->WriteText(line.substr(0, first));
    WriteCurrentLink(line.substr(first + 1, second - first - 1));
    line.remove_prefix(second + 1);
  }
  topic->WriteText(line);
}

void Parser::SortSeeAlsoList() {
  for (int i = 2; i <= SeeAlsoCount; ++i)
    for (int j = i; j > 1 && CompareStringsNoCase(SeeAlsoList[j - 1].Name, SeeAlsoList[j].Name) == 2; --j)
      std::swap(SeeAlsoList[j - 1], SeeAlsoList[j]);
}

void Parser::WriteSeeAlso() {
  if (Hidden || SeeAlsoCount == 0) return;
  TopicWriter* topic = run_.CurrentTopic.get();
  if (!topic) {
    SeeAlsoCount = 0;
    return;
  }
  if (run_.Settings.SortSeeAlso) SortSeeAlsoList();
  topic->WriteHeading(" See also:");
  std::size_t width = 0;
  for (int i = 1; i <= SeeAlsoCount; ++i) width = std::max(width, SeeAlsoList[i].Name.size());
  for (int i = 1; i <= SeeAlsoCount; ++i) {
    const SeeAlsoEntry& entry = SeeAlsoList[i];
    if (entry.Topic != 0) {
      topic->WriteLinkLine(entry.Name, static_cast<std::int16_t>(width), entry.Topic);
    } else {
      // A name no unit declares has no topic to lead to: a link to topic 0
      // would dangle in the help file, so it stands as plain text.
      topic->WriteText(entry.Name);
      topic->WriteLine(std::string(width + 1 - entry.Name.size(), ' '));
    }
  }
  topic->EndList();
  SeeAlsoCount = 0;
}

}  // namespace unitdocs
