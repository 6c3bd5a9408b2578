// Procedure and function headings: unlike other declarations they are not
// copied by the echo; each token is written here, so that parameter and
// result types become links.

#include <algorithm>
#include <string>

#include "parser/parser.h"
#include "scanner/scanner.h"
#include "symbols/symbol_table.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

constexpr int kRoutineDirectives[] = {TokInterrupt, TokVirtual, TokFar, TokNear, TokExport, TokAssembler};

bool IsRoutineDirective(int code) {
  return std::find(std::begin(kRoutineDirectives), std::end(kRoutineDirectives), code) !=
         std::end(kRoutineDirectives);
}

}  // namespace

void Parser::RoutineHeading(TopicWriter* summary) {
  Scanner& s = scan();
  if (!Hidden) ResetHelpLines();
  // A "#Z" comment after the heading is read before the heading is done
  // with; the summary line is written whole or not at all.
  const bool hiddenAtStart = Hidden;
  const bool listed = summary && !Hidden;
  const std::string keyword = s.TokenText;
  ExpectNext(TokIdentifier);
  if (run_.CollectPass) {
    DeclareSymbol(s.TokenText, KindRoutine);
  } else if (!Hidden) {
    OpenSymbolTopic(symbols().FindDeclaredAgain(s.TokenText));
    RoutineName.assign(s.TokenText, 0, MaxRoutineName);
    text_.assign(keyword);
    text_ += ' ';
    WriteCurrent(text_);
    if (listed) {
      WriteNameLink(summary, s.TokenText);
      TokenCount = 0;
    }
    WriteDeclaredName(s.TokenText);
  }
  if (!Hidden) SeeAlsoCount = 0;

  int depth = 0;
  NextSignificant();
  for (;;) {
    const int code = s.TokenCode;
    if (code == TokLeftParen) ++depth;
    if (code == TokRightParen) --depth;
    if (run_.WritePass && !Hidden) {
      if (code == TokOf || code == TokColon) {
        // A parameter's or the result's type, or after "array of" the
        // element type, as one link; the token after it is current then.
        if (code == TokOf) {
          text_.assign(1, ' ');
          text_ += s.TokenText;
        } else {
          text_.assign(s.TokenText);
        }
        text_ += ' ';
        WriteCurrent(text_);
        NextSignificant();
        const std::string type = ReadTypeName(false);
        WriteTypeLink(run_.CurrentTopic.get(), type);
        continue;
      }
      if (code == TokVar || code == TokConst || code == TokComma || code == TokSemicolon) {
        text_.assign(s.TokenText);
        text_ += ' ';
        WriteCurrent(text_);
      } else {
        WriteCurrent(s.TokenText);
      }
    }
    if (code == TokSemicolon && depth == 0) break;
    NextSignificant();
  }

  if (listed) summary->WriteText(TokenCount > 1 ? "... " : ";");

  for (int code : kRoutineDirectives) AddDirective(code);
  for (;;) {
    NextSignificant();
    const int code = s.TokenCode;
    if (code == TokInline) {
      if (run_.WritePass && !Hidden) {
        text_.assign(1, ' ');
        text_ += s.TokenText;
        WriteCurrent(text_);
      }
      ExpectNext(TokLeftParen);
      // The code bytes are neither written nor collected as help text.
      const bool savedHidden = Hidden;
      Hidden = true;
      SkipTo(TokRightParen);
      Hidden = savedHidden;
    } else if (IsRoutineDirective(code)) {
      if (run_.WritePass && !Hidden) {
        if (listed) {
          text_.assign(1, ' ');
          text_ += s.TokenText;
          text_ += ';';
          summary->WriteText(text_);
        }
        text_.assign(1, ' ');
        text_ += s.TokenText;
        WriteCurrent(text_);
        NextSignificant();
        if (s.TokenCode == TokSemicolon) {
          WriteCurrent(";");
        } else {
          // An argument such as a dynamic method index is echoed.
          WriteCurrent(" ");
          const bool savedEcho = EchoDeclaration;
          EchoDeclaration = true;
          SkipTo(TokSemicolon);
          EchoDeclaration = savedEcho;
          if (!EchoDeclaration) WriteCurrent(";");
        }
      } else {
        SkipTo(TokSemicolon);
      }
    } else if (code == TokSemicolon) {
      if (run_.WritePass && !Hidden) WriteCurrent(";");
    } else {
      break;
    }
  }
  for (int code : kRoutineDirectives) RemoveDirective(code);

  if (run_.WritePass) {
    WriteHelpText();
    // A routine read while hidden has no topic: the open one is another's.
    if (!Hidden && !hiddenAtStart) WriteOverrides();
    WriteSeeAlso();
    if (listed) {
      summary->WriteLine("");
      summary->WriteText(" ");
    }
  }
}

void Parser::WriteOverrides() {
  TopicWriter* topic = run_.CurrentTopic.get();
  Symbol* owner = OwnerSymbol();
  if (!topic || !owner) return;
  // Ancestor chains may loop back on themselves; each object is asked once.
  descendantPath_.clear();
  descendantPath_.push_back(owner);
  Symbol* ancestor = owner;
  Symbol* method = nullptr;
  for (;;) {
    ancestor = ancestor->Ancestor();
    if (!ancestor ||
        std::find(descendantPath_.begin(), descendantPath_.end(), ancestor) != descendantPath_.end())
      return;
    descendantPath_.push_back(ancestor);
    method = ancestor->FindMember(RoutineName);
    if (method) break;
  }
  topic->BreakParagraph();
  topic->SetEmphasis(true);
  topic->WriteText("Overrides ");
  std::string name(symbols().SymbolName(*ancestor));
  name += '.';
  name += symbols().SymbolName(*method);
  topic->WriteLink(name, method->Topic);
  topic->WriteLine(".");
  topic->SetEmphasis(false);
}

}  // namespace unitdocs
