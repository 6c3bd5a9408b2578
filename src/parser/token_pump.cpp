// The token pump: the only way the declaration readers advance. It passes
// over blanks, line ends and comments, and while a declaration is being
// written it copies the tokens it passes into the topic with normalised
// spacing.

#include <string_view>

#include "collections/name_pool.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "storage/stream.h"
#include "symbols/symbol_table.h"
#include "util/errors.h"
#include "util/run_end.h"
#include "util/strings.h"
#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

enum class Spacing { None, After, Around };

// How a token is written by the echo, by its code.
constexpr Spacing SpacingOf(int code) {
  switch (code) {
    case TokLabel: case TokConst: case TokType: case TokVar: case TokExports:
    case TokProcedure: case TokFunction: case TokConstructor: case TokDestructor:
    case TokUses: case TokRecord: case TokCase: case TokOf: case TokPacked:
    case TokSet: case TokFile: case TokRightBracket: case TokComma: case TokColon:
    case TokSemicolon:
      return Spacing::After;
    case TokAbsolute: case TokEqual: case TokAddOp: case TokMulOp: case TokMulWord:
    case TokAddWord: case TokRelOp: case TokIn: case TokNot:
      return Spacing::Around;
    default:
      return Spacing::None;
  }
}

bool IsAbsoluteWord(std::string_view text) {
  constexpr std::string_view word = "ABSOLUTE";
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperChar(text[i]) != word[i]) return false;
  return true;
}

bool StartsWord(std::string_view text) { return !text.empty() && IsWordStart(text.front()); }

// A word, a number, a string or a closing parenthesis.
bool EndsWord(std::string_view text) {
  return !text.empty() && (IsWordChar(text.back()) || text.back() == '\'' || text.back() == ')');
}

}  // namespace

Parser::Parser(RunState& run) : run_(run) {
  aliases_.reserve(64);
  descendantPath_.reserve(16);
  text_.reserve(256);
}

Parser::~Parser() = default;


bool Parser::IsLineEnd() const {
  // Asked of every token the pump passes: two bytes compared in place.
  const std::string& text = run_.Scan.TokenText;
  return text.size() == 2 && text[0] == '\r' && text[1] == '\n';
}

bool Parser::IsTopicComment() const { return run_.Scan.TokenClass == ClassComment; }

bool Parser::InActiveDirectives(int code) const { return ((ActiveDirectives >> code) & 1) != 0; }

TopicWriter* Parser::EchoTopic() const {
  return echoOverride_ ? echoOverride_ : run_.CurrentTopic.get();
}

void Parser::WriteCurrent(std::string_view text) {
  if (run_.CurrentTopic) run_.CurrentTopic->WriteText(text);
}

void Parser::EchoToken() {
  // Most tokens are passed without being written: the writing is a call of
  // its own, so that passing one costs little.
  if (EchoDeclaration && !Hidden) EchoCurrentToken();
  Scanner& s = scan();
  do {
    s.NextToken();
  } while (!s.ScanActive);
}

void Parser::EchoCurrentToken() {
  Scanner& s = scan();
  TopicWriter* topic = EchoTopic();
  if (topic) {
    if (IsLineEnd()) {
      if (holdLineEnds_)
        heldLineEnd_ = true;
      else if (!topic->AtLineStart)
        topic->WriteLine("");
    } else if (!s.TokenText.empty() && s.TokenClass != ClassSpace && s.TokenClass != ClassDirective) {
      Spacing spacing = SpacingOf(s.TokenCode);
      if (s.TokenCode == TokIdentifier && IsAbsoluteWord(s.TokenText)) spacing = Spacing::Around;
      // A word echoed right after a word ("A: Integer end", "case Byte of")
      // stays a word of its own. Only what the echo itself wrote last counts:
      // text the parser wrote in between ends with a blank where it needs one.
      if (spacing != Spacing::Around && StartsWord(s.TokenText) && !topic->AtLineStart &&
          wordEchoTopic_ == topic && topic->Text && topic->Text->GetSize() == wordEchoEnd_)
        topic->WriteText(" ");
      switch (spacing) {
        case Spacing::None:
          topic->WriteText(s.TokenText);
          break;
        case Spacing::After:
          text_.assign(s.TokenText);
          text_ += ' ';
          topic->WriteText(text_);
          break;
        case Spacing::Around:
          text_.assign(1, ' ');
          text_ += s.TokenText;
          text_ += ' ';
          topic->WriteText(text_);
          break;
      }
      const bool endsInWord = spacing == Spacing::None && EndsWord(s.TokenText) && topic->Text;
      wordEchoTopic_ = endsInWord ? topic : nullptr;
      if (endsInWord) wordEchoEnd_ = topic->Text->GetSize();
    }
  }
}

void Parser::NextSignificant() {
  Scanner& s = scan();
  // EchoToken, then past blanks within a line: they are the most common
  // tokens passed, and never echoed. Unless the tokens are echoed, the line
  // ends, which are only passed here, are passed with them.
  const auto echoPastBlanks = [this, &s] {
    const bool echo = EchoDeclaration && !Hidden;
    if (echo) EchoCurrentToken();
    s.NextTokenPastBlanks(!echo);
  };
  for (;;) {
    echoPastBlanks();
    while (s.ScanActive && s.TokenCode == TokNone) {
      if (s.TokenClass == ClassComment) {
        bool resumeAtComment = false;
        if (HandleComment(resumeAtComment)) return;  // a "#T" comment is the current token
        // After a one-line comment the token that follows it is not part of
        // it; another comment right behind it is handled as a comment too.
        if (resumeAtComment) continue;
        break;
      }
      if (IsLineEnd()) {
        // The indentation of each next line is passed with it.
        while (IsLineEnd()) echoPastBlanks();
        continue;
      }
      break;
    }
    if ((s.TokenClass != ClassWord && s.TokenClass != ClassLiteral) || !s.ScanActive) continue;
    if (s.TokenCode >= TokExternal && s.TokenCode <= TokAssembler && !InActiveDirectives(s.TokenCode))
      s.TokenCode = TokIdentifier;
    ++TokenCount;
    return;
  }
}

void Parser::ExpectNext(int code) {
  NextSignificant();
  scan().ExpectToken(code);
}

void Parser::SkipTo(int code) {
  do {
    NextSignificant();
  } while (scan().TokenCode != code);
}

void Parser::SkipUntilAny(std::initializer_list<int> codes) {
  NextSignificant();
  SkipOnUntilAny(codes);
}

void Parser::SkipOnUntilAny(std::initializer_list<int> codes) {
  Scanner& s = scan();
  int depth = 0;
  for (;;) {
    if (depth == 0) {
      for (int code : codes)
        if (s.TokenCode == code) return;
    }
    if (s.TokenCode == TokLeftParen) ++depth;
    if (s.TokenCode == TokRightParen) --depth;
    NextSignificant();
  }
}

void Parser::SkipType() {
  NextSignificant();
  SkipRestOfType();
}

void Parser::SkipRestOfType() {
  SkipOnUntilAny({TokEnd, TokRightParen, TokRightBracket, TokComma, TokSemicolon});
}

void Parser::AppendQualifiedParts(std::string& name, std::size_t maxPart, bool restartCount) {
  Scanner& s = scan();
  while (s.TokenCode == TokPeriod) {
    s.TokenText.clear();
    ExpectNext(TokIdentifier);
    name += '.';
    name.append(s.TokenText, 0, maxPart);
    s.TokenText.clear();
    if (restartCount) TokenCount = 0;
    NextSignificant();
  }
}

std::string Parser::ReadTypeName(bool restartCount) {
  Scanner& s = scan();
  std::string name = s.TokenText;
  s.TokenText.clear();  // the caller writes the whole name as one link
  // Whether a "." follows is known only once the next token is read; a line
  // end passed on the way must not be echoed before the name it follows.
  heldLineEnd_ = false;
  holdLineEnds_ = true;
  if (restartCount) TokenCount = 0;
  NextSignificant();
  AppendQualifiedParts(name, std::string::npos, restartCount);
  holdLineEnds_ = false;
  return name;
}

void Parser::EchoHeldLineEnd() {
  if (!heldLineEnd_) return;
  heldLineEnd_ = false;
  TopicWriter* topic = EchoTopic();
  if (EchoDeclaration && !Hidden && topic && !topic->AtLineStart) topic->WriteLine("");
}

std::int32_t Parser::TopicOf(std::string_view name) const {
  Symbol* symbol = symbols().FindSymbol(name);
  if (!symbol) return 0;
  if (symbol->Kind == KindAlias) {
    Symbol* target = static_cast<AliasSymbol*>(symbol)->Target;
    return target ? target->Topic : 0;
  }
  return symbol->Topic;
}

void Parser::WriteNameLink(TopicWriter* writer, std::string_view name) {
  if (Hidden || !writer) return;
  std::int32_t topic = TopicOf(name);
  if (topic != 0)
    writer->WriteLink(name, topic);
  else
    writer->WriteText(name);
}

void Parser::WriteCurrentLink(std::string_view name) { WriteNameLink(run_.CurrentTopic.get(), name); }

Symbol* Parser::FindTypeSymbol(std::string_view name, KindSet kinds) const {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return symbols().FindInStackOfKind(name, kinds.Bits());
  Symbol* unit = symbols().FindInStackOfKind(name.substr(0, dot), KindSet{KindUnit}.Bits());
  name.remove_prefix(dot + 1);
  if (!unit || name.find('.') != std::string_view::npos) return nullptr;
  Symbol* member = unit->FindMember(name);
  return member && member->Kind != KindUnit && kinds.Has(member->Kind) ? member : nullptr;
}

void Parser::WriteTypeLink(TopicWriter* writer, std::string_view name, KindSet kinds) {
  if (Hidden || !writer) return;
  Symbol* symbol = FindTypeSymbol(name, kinds);
  if (symbol && symbol->Topic != 0)
    writer->WriteLink(name, symbol->Topic);
  else
    writer->WriteText(name);
}

Symbol* Parser::OwnerSymbol() const {
  Scope* top = symbols().TopScope();
  return top ? top->OwnerSymbol : nullptr;
}

void Parser::WriteDeclaredName(std::string_view name) {
  TopicWriter* topic = run_.CurrentTopic.get();
  if (!topic) return;
  if (Symbol* owner = OwnerSymbol()) topic->WriteLink(symbols().SymbolName(*owner), owner->Topic);
  text_.assign(1, '.');
  text_ += name;
  topic->WriteText(text_);
}

void Parser::OpenSymbolTopic(Symbol* symbol) {
  if (Hidden) return;
  run_.CloseCurrentTopic();
  wordEchoTopic_ = nullptr;  // a new topic may take the closed one's place
  // A name that pass 2 does not find again gets no topic: what follows is
  // read as usual, and nothing is written until the next topic opens.
  if (!symbol || !run_.Writer) {
    run_.CurrentSymbol = nullptr;
    return;
  }
  run_.CurrentTopic = run_.Writer->NewTopic(symbol->Topic, symbol);
  if (!run_.CurrentTopic) EndOutOfMemory();
  FixedFont = false;
  run_.CurrentTopic->SetEmphasis(true);
  run_.CurrentSymbol = symbol;
  Symbol* owner = OwnerSymbol();
  if (run_.Writer->IndexEntries)
    run_.Writer->IndexEntries->AddIndexEntryIds(symbol->NameId, owner ? owner->NameId : NoName, symbol->Topic);
}

Symbol* Parser::DeclareSymbol(std::string_view name, std::uint8_t kind) {
  if (Hidden) return nullptr;
  Symbol* symbol = symbols().DeclareSymbol(name, kind);
  run_.CurrentSymbol = symbol;
  return symbol;
}

}  // namespace unitdocs
