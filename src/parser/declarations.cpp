// The declarations of an interface section: CONST, TYPE and VAR sections and
// the type expressions in them. A recogniser, not a compiler: it reads just
// enough to know the declared names, their kinds and where each declaration
// ends, and lets the echo copy the rest into the topic.

#include <string>
#include <string_view>

#include "collections/name_pool.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "symbols/symbol_table.h"
#include "util/settings.h"
#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

constexpr int kStackOverflow = 202;  // the run-time error a deeper recursion would meet

// LABEL to IMPLEMENTATION: the words that end a declaration section.
bool EndsSection(int code) { return code >= TokLabel && code <= TokImplementation; }

// The words after which a field's summary line shows the start of its type.
bool StartsSummaryType(int code) {
  switch (code) {
    case TokIdentifier: case TokProcedure: case TokFunction: case TokConstructor:
    case TokDestructor: case TokRecord: case TokString: case TokSet: case TokFile:
    case TokArray: case TokObject: case TokCaret: case TokLeftParen: case TokAddOp: case TokPacked:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Parser::InterfaceDeclarations() {
  Scanner& s = scan();
  for (;;) {
    if (IsTopicComment()) {
      TopicComment();
      continue;
    }
    switch (s.TokenCode) {
      case TokConst:
        ConstSection();
        break;
      case TokType:
        TypeSection();
        break;
      case TokVar:
        VarSection();
        break;
      case TokProcedure:
      case TokFunction:
        RoutineHeading(nullptr);
        break;
      case TokBegin:
      case TokEnd:
        s.SourceError(ErrorImplementationExpected);
      case TokImplementation:
        if (run_.WritePass && !Hidden && run_.CurrentTopic) run_.CurrentTopic->WriteLine("");
        return;
      default:
        s.SourceError(ErrorUnknownIdentifier);
    }
  }
}

bool Parser::AtSectionName() {
  Scanner& s = scan();
  while (!EndsSection(s.TokenCode)) {
    if (!IsTopicComment()) {
      if (s.TokenCode != TokIdentifier) s.ExpectedError(TokImplementation);
      return true;
    }
    TopicComment();
  }
  return false;
}

void Parser::ConstSection() {
  Scanner& s = scan();
  NextSignificant();
  while (AtSectionName()) {
    if (run_.CollectPass) {
      DeclareSymbol(s.TokenText, KindConst);
    } else if (!Hidden) {
      ResetHelpLines();
      SeeAlsoCount = 0;
      OpenSymbolTopic(symbols().FindDeclaredAgain(s.TokenText));
      WriteCurrent("Const ");
      WriteDeclaredName(s.TokenText);
      EchoDeclaration = true;
      s.TokenText.clear();  // written already: the echo goes on after it
    }
    SkipConstant();
    NextSignificant();
    if (run_.WritePass && !Hidden) {
      EchoDeclaration = false;
      WriteHelpText();
      WriteSeeAlso();
    }
  }
}

void Parser::SkipConstant() {
  Scanner& s = scan();
  int parens = 0;
  int records = 0;  // a typed constant's type may be a record, whose fields hold ";"
  for (;;) {
    NextSignificant();
    switch (s.TokenCode) {
      case TokSemicolon:
        if (parens == 0 && records == 0) return;
        break;
      case TokLeftParen: ++parens; break;
      case TokRightParen: --parens; break;
      case TokRecord: ++records; break;
      case TokEnd:
        if (records > 0) --records;
        break;
      default: break;
    }
  }
}

void Parser::TypeSection() {
  Scanner& s = scan();
  NextSignificant();
  while (AtSectionName()) {
    TypeName.assign(s.TokenText, 0, MaxTypeName);
    if (!Hidden) {
      ResetHelpLines();
      SeeAlsoCount = 0;
    }
    if (run_.CollectPass) {
      DeclareSymbol(TypeName, KindType);
    } else if (!Hidden) {
      OpenSymbolTopic(symbols().FindDeclaredAgain(TypeName));
      WriteDeclaredName(TypeName);
      EchoDeclaration = true;
      s.TokenText.clear();
    }
    ExpectNext(TokEqual);
    TypeExpression(nullptr, false);
    if (run_.WritePass) EchoDeclaration = false;
    s.ExpectToken(TokSemicolon);
    NextSignificant();
    if (run_.WritePass) {
      WriteHelpText();
      WriteSeeAlso();
    }
  }
}

void Parser::VarSection() {
  if (!Hidden) {
    ResetHelpLines();
    SeeAlsoCount = 0;
  }
  NextSignificant();
  while (IsTopicComment()) TopicComment();  // a free-standing topic may open the section
  scan().ExpectToken(TokIdentifier);
  VarList(nullptr, "");
}

void Parser::VarList(TopicWriter* summary, std::string_view indent) {
  Scanner& s = scan();
  for (;;) {
    const int code = s.TokenCode;
    if (EndsSection(code) || code == TokPrivate || code == TokPublic || code == TokCase ||
        code == TokRightParen)
      return;
    if (IsTopicComment()) {
      TopicComment();
      continue;
    }
    if (code != TokIdentifier) s.ExpectedError(TokImplementation);

    const bool savedEcho = EchoDeclaration;
    // The summary line of a list is written whole or not at all, whatever a
    // "#Z" comment inside it says.
    TopicWriter* listed = Hidden ? nullptr : summary;
    const std::size_t aliasesFrom = aliases_.size();
    std::string firstName(s.TokenText, 0, MaxTypeName);
    Symbol* first = nullptr;
    std::size_t nameIndent = 0;  // the later names line up under the first one
    if (run_.CollectPass) {
      first = DeclareSymbol(s.TokenText, KindVar);
    } else if (!Hidden) {
      ResetHelpLines();
      SeeAlsoCount = 0;
      first = symbols().FindDeclaredAgain(s.TokenText);
      OpenSymbolTopic(first);
      WriteDeclaredName(s.TokenText);
      if (run_.CurrentTopic) run_.CurrentTopic->AtLineStart = true;
      WriteNameLink(listed, s.TokenText);
      EchoDeclaration = true;
      s.TokenText.clear();
      if (Symbol* owner = OwnerSymbol()) nameIndent = symbols().SymbolName(*owner).size() + 1;
    }
    NextSignificant();

    while (s.TokenCode == TokComma) {
      ExpectNext(TokIdentifier);
      if (run_.CollectPass) {
        if (Symbol* alias = DeclareSymbol(s.TokenText, KindAlias))
          static_cast<AliasSymbol*>(alias)->Target = first;
      } else if (!Hidden) {
        WriteHelpText();  // help between the names belongs to the first name
        if (TopicWriter* topic = run_.CurrentTopic.get()) {
          topic->BreakParagraph();
          text_.assign(nameIndent, ' ');
          topic->WriteText(text_);
          topic->SetEmphasis(true);
        }
        if (listed) {
          listed->WriteLine(",");
          listed->WriteText(indent);
          WriteNameLink(listed, s.TokenText);
        }
        Scope* top = symbols().TopScope();
        Symbol* alias = top ? top->Find(s.TokenText) : nullptr;
        if (first && alias && alias->Kind == KindAlias && static_cast<AliasSymbol*>(alias)->Target == first)
          aliases_.push_back(alias);
      }
      NextSignificant();
    }

    if (s.TokenCode == TokColon) {
      std::string savedTypeName = std::move(TypeName);
      TypeName = std::move(firstName);
      TypeExpression(listed, false);
      TypeName = std::move(savedTypeName);
    }
    if (s.TokenCode == TokSemicolon) {
      if (listed) {
        listed->WriteLine(TokenCount > 1 ? "..." : ";");
        listed->WriteText(indent);
      }
      NextSignificant();
    }
    if (run_.WritePass) {
      EchoDeclaration = savedEcho;
      WriteHelpText();
      WriteSeeAlso();
      WriteAliasTopics(first, aliasesFrom);
    }
    aliases_.resize(aliasesFrom);
  }
}

Parser::NestingLevel::NestingLevel(Parser& parser) : parser_(parser) {
  // Far deeper than any unit nests its types, and far below what the stack holds.
  constexpr int kMaxNesting = 1000;
  if (++parser_.nesting_ > kMaxNesting) parser_.scan().SystemError(kStackOverflow);
}

void Parser::TypeExpression(TopicWriter* summary, bool nested) {
  NestingLevel level(*this);
  Scanner& s = scan();
  NextSignificant();
  if (summary && (StartsSummaryType(s.TokenCode) || s.TokenClass == ClassLiteral)) {
    if (!Hidden) {
      summary->WriteText(": ");
      // A type name is written below, once it is read whole.
      if (s.TokenCode != TokIdentifier) summary->WriteText(s.TokenText);
    }
    TokenCount = 0;
  }
  if (s.TokenCode == TokPacked) {
    NextSignificant();
    const int code = s.TokenCode;
    if (code != TokArray && code != TokSet && code != TokFile && code != TokRecord)
      s.SourceError(ErrorInDeclaration);
  }
  switch (s.TokenCode) {
    case TokNone:
    case TokAddOp:
      SkipType();
      break;
    case TokString:
      NextSignificant();
      if (s.TokenCode == TokLeftBracket) {
        SkipUntilAny({TokRightBracket});
        NextSignificant();
      }
      break;
    case TokIdentifier:
    case TokCaret: {
      // A pointer's base is a type; a plain name may also start a subrange.
      const bool pointer = s.TokenCode == TokCaret;
      const KindSet kinds = pointer ? TypeNameKinds : TypeStartKinds;
      if (pointer) NextSignificant();
      // A pointer field's summary shows the type it points to: "P: ^TNode;".
      const bool toSummary = summary && (!pointer || s.TokenCode == TokIdentifier);
      const std::string name = ReadTypeName(toSummary);
      if (toSummary) WriteTypeLink(summary, name, kinds);
      if (EchoDeclaration) WriteTypeLink(run_.CurrentTopic.get(), name, kinds);  // the type name becomes a link
      EchoHeldLineEnd();
      SkipRestOfType();
      break;
    }
    case TokFile:
      NextSignificant();
      if (s.TokenCode == TokOf) TypeExpression(nullptr, true);
      break;
    case TokSet:
      ExpectNext(TokOf);
      TypeExpression(nullptr, true);
      break;
    case TokArray:
      ExpectNext(TokLeftBracket);
      do {
        TypeExpression(nullptr, true);
      } while (s.TokenCode == TokComma);
      s.ExpectToken(TokRightBracket);
      ExpectNext(TokOf);
      TypeExpression(nullptr, true);
      break;
    case TokRecord:
      RecordType();
      break;
    case TokObject:
      ObjectType();
      break;
    case TokLeftParen:
      NextSignificant();
      if (run_.WritePass && s.TokenCode == TokIdentifier) {
        // Each value of the enumeration leads to the type's topic, except in
        // the .TXT format, where a topic may have only one index entry.
        Symbol* owner = OwnerSymbol();
        const bool indexed = run_.Settings.OutputFormat != FormatTxt && !Hidden && run_.CurrentSymbol &&
                             run_.Writer && run_.Writer->IndexEntries;
        while (s.TokenCode == TokIdentifier) {
          if (indexed)
            run_.Writer->IndexEntries->AddIndexEntryIds(run_.Names.Intern(s.TokenText),
                                                        owner ? owner->NameId : NoName,
                                                        run_.CurrentSymbol->Topic);
          NextSignificant();
          if (s.TokenCode != TokComma) break;
          ExpectNext(TokIdentifier);
        }
      } else {
        SkipUntilAny({TokRightParen});
      }
      NextSignificant();
      break;
    case TokProcedure:
    case TokFunction:
      // The last field of a record or of a variant needs no ";": the END or
      // ")" that closes the list ends the type too.
      SkipUntilAny({TokSemicolon, TokEnd, TokRightParen});
      break;
    default:
      break;
  }
  if (run_.WritePass && !nested) {
    if (EchoDeclaration) {
      if (!Hidden && run_.CurrentTopic && s.TokenCode == TokSemicolon) run_.CurrentTopic->WriteText(";");
      EchoDeclaration = false;
    }
    WriteHelpText();
    WriteSeeAlso();
  }
}

}  // namespace unitdocs
