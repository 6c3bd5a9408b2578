// Records and objects: the type's topic gets a summary of its members, each
// member a topic of its own; an object's topic also names its ancestor and
// its descendants in every unit read. The members are declared in the member
// scope of the name in TypeName, pushed while they are read.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collections/name_pool.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "symbols/symbol_table.h"
#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

constexpr std::size_t kMaxIndentation = 13;

}  // namespace

void Parser::RecordType() {
  Scanner& s = scan();
  if (EchoDeclaration && !Hidden) WriteCurrent(s.TokenText);
  EchoDeclaration = false;
  if (run_.CollectPass) symbols().Declare(TypeName, KindRecord);
  symbols().PushScope(symbols().FindSymbol(TypeName));
  NextSignificant();  // the comments right after RECORD are the record's help text

  // While the members are read the record's own topic is the summary: it gets
  // a line per field, and the fields' own topics are current in turn.
  std::unique_ptr<TopicWriter> summary;
  std::string indentation;
  std::vector<SeeAlsoEntry> ownSeeAlso;
  if (run_.WritePass && !Hidden && run_.CurrentTopic) {
    WriteHelpText();
    TopicWriter& topic = *run_.CurrentTopic;
    topic.WriteHeading("Fields:");
    if (!topic.NoWrap) topic.ToggleWrap();
    indentation = " ";
    topic.WriteText(indentation);
    summary = std::move(run_.CurrentTopic);
    ownSeeAlso = TakeSeeAlso();  // a "#X" right after RECORD is the record's
  }
  VarList(summary.get(), indentation);
  if (s.TokenCode == TokCase) VariantPart(summary.get(), indentation);
  s.ExpectToken(TokEnd);
  NextSignificantAfterEnd(ownSeeAlso);

  if (summary) {
    ReturnToSummary(std::move(summary));
    WriteKindTable("Other:", RecordOtherKinds);
    PutBackSeeAlso(std::move(ownSeeAlso));
    WriteSeeAlso();
  }
  // The record's topic stays open for the help text after its END.
  symbols().PopScope();
}

void Parser::VariantPart(TopicWriter* summary, std::string_view indentationIn) {
  NestingLevel level(*this);
  Scanner& s = scan();
  std::string indentation(indentationIn);
  if (run_.WritePass && !Hidden && summary) {
    if (!run_.CurrentTopic) summary->WriteText(indentation);
    summary->WriteText("case ");
  }
  ExpectNext(TokIdentifier);
  std::string typeName = s.TokenText;
  NextSignificant();
  AppendQualifiedParts(typeName, std::string::npos, false);  // a tag-less part's type: Base.TKind
  if (s.TokenCode == TokColon) {
    // The identifier was a tag field; its type follows.
    const std::string tag = std::move(typeName);
    if (run_.CollectPass)
      DeclareSymbol(tag, KindVariantTag);
    else
      OpenSymbolTopic(symbols().FindDeclaredAgain(tag));
    ExpectNext(TokIdentifier);
    typeName = s.TokenText;
    NextSignificant();
    AppendQualifiedParts(typeName, std::string::npos, false);
    if (run_.WritePass && !Hidden) {
      if (TopicWriter* topic = run_.CurrentTopic.get()) {
        if (Symbol* owner = OwnerSymbol()) topic->WriteLink(symbols().SymbolName(*owner), owner->Topic);
        text_.assign(1, '.');
        text_ += tag;
        text_ += " : ";
        topic->WriteText(text_);
        WriteTypeLink(topic, typeName);
      }
      if (summary) {
        WriteNameLink(summary, tag);
        summary->WriteText(" : ");
      }
    }
  }
  s.ExpectToken(TokOf);
  if (run_.WritePass && !Hidden && summary) {
    WriteTypeLink(summary, typeName);
    summary->WriteLine(" of ");
  }

  NextSignificant();
  while (s.TokenCode != TokEnd && s.TokenCode != TokRightParen) {
    bool labelsToSummary = false;
    bool savedEcho = EchoDeclaration;
    if (run_.WritePass && !Hidden) {
      if (run_.CurrentTopic) {
        WriteHelpText();
        WriteSeeAlso();
      }
      run_.CloseCurrentTopic();
      if (summary) {
        // The case labels are echoed into the summary.
        summary->WriteText(indentation);
        echoOverride_ = summary;
        EchoDeclaration = true;
        labelsToSummary = true;
      }
    }
    SkipTo(TokColon);
    ExpectNext(TokLeftParen);
    if (labelsToSummary) {
      EchoDeclaration = savedEcho;
      echoOverride_ = nullptr;
    }
    if (run_.WritePass && summary) {
      if (!Hidden) summary->WriteText("(");
      indentation += "  ";
      if (indentation.size() > kMaxIndentation) indentation.resize(kMaxIndentation);
    }
    NextSignificant();
    VarList(summary, indentation);
    // After a nested variant part the summary stands at a fresh line, even
    // where the writer has already begun it (an unwrapped .TPH line starts
    // with a blank of its own).
    const bool nestedPart = s.TokenCode == TokCase;
    if (nestedPart) VariantPart(summary, indentation);
    s.ExpectToken(TokRightParen);
    s.TokenText.clear();
    NextSignificant();
    if (run_.WritePass) {
      indentation.resize(indentation.size() >= 2 ? indentation.size() - 2 : 0);
      if (summary && !Hidden) {
        if (summary->AtLineStart || nestedPart) summary->WriteText(indentation);
        summary->WriteLine(");");
      }
    }
    if (s.TokenCode == TokSemicolon) NextSignificant();
  }
}

void Parser::ObjectType() {
  Scanner& s = scan();
  const bool savedHidden = Hidden;
  const bool savedEcho = EchoDeclaration;
  if (EchoDeclaration && !Hidden) WriteCurrent(s.TokenText);
  EchoDeclaration = false;
  if (run_.CollectPass) symbols().Declare(TypeName, KindObject);
  Symbol* object = symbols().FindSymbol(TypeName);
  AddDirective(TokPrivate);
  AddDirective(TokPublic);

  NextSignificant();
  std::string ancestorName;
  if (s.TokenCode == TokLeftParen) {
    NextSignificant();
    ancestorName.assign(s.TokenText, 0, MaxTypeName);
    NextSignificant();
    // A qualified ancestor names the unit that declares it: Base.TBase.
    AppendQualifiedParts(ancestorName, MaxTypeName, false);
    Symbol* ancestor = FindTypeSymbol(ancestorName, TypeKinds);
    if (object && object->Ancestor() != ancestor) {
      symbols().SetAncestor(object, ancestor);
      descendantsValid_ = false;
    }
    s.ExpectToken(TokRightParen);
    NextSignificant();  // the comments before the first member are the object's help text
  }
  if (run_.WritePass && !Hidden && !ancestorName.empty()) {
    WriteCurrent("(");
    WriteTypeLink(run_.CurrentTopic.get(), ancestorName, TypeKinds);
    WriteCurrent(")");
  }
  symbols().PushScope(object);

  std::unique_ptr<TopicWriter> summary;
  std::vector<SeeAlsoEntry> ownSeeAlso;
  if (run_.WritePass && !Hidden && run_.CurrentTopic) {
    WriteHelpText();
    TopicWriter& topic = *run_.CurrentTopic;
    topic.WriteHeading("Fields and Methods:");
    if (!topic.NoWrap) topic.ToggleWrap();
    topic.WriteText(" ");
    summary = std::move(run_.CurrentTopic);
    ownSeeAlso = TakeSeeAlso();  // a "#X" before the first member is the object's
  }
  VarList(summary.get(), " ");
  while (s.TokenCode != TokEnd) {
    if (IsTopicComment()) {
      TopicComment();
      continue;
    }
    switch (s.TokenCode) {
      case TokProcedure:
      case TokFunction:
      case TokConstructor:
      case TokDestructor:
        if (summary && !Hidden) {
          text_.assign(s.TokenText);
          text_ += ' ';
          summary->WriteText(text_);
        }
        RoutineHeading(summary.get());
        break;
      case TokPrivate:
      case TokPublic:
        if (summary && !Hidden) {
          summary->WriteLine(s.TokenText);
          summary->WriteText(" ");
        }
        NextSignificant();
        VarList(summary.get(), " ");
        break;
      default:
        s.ExpectedError(TokEnd);
    }
  }
  RemoveDirective(TokPrivate);
  RemoveDirective(TokPublic);
  NextSignificantAfterEnd(ownSeeAlso);

  // A "#Z" comment inside the object does not reach past its END; the
  // object's topic is finished as it was begun.
  Hidden = savedHidden;
  if (summary) {
    ReturnToSummary(std::move(summary));
    WriteDescendants(object);
    WriteKindTable("Other:", ObjectOtherKinds);
    PutBackSeeAlso(std::move(ownSeeAlso));
    WriteSeeAlso();
    run_.CloseCurrentTopic();
  }
  symbols().PopScope();
  EchoDeclaration = savedEcho;
  Hidden = savedHidden;
}

void Parser::WriteDescendants(Symbol* object) {
  if (Hidden || !object || !run_.CurrentTopic) return;
  if (!descendantsValid_) BuildDescendants();
  descendantPath_.clear();
  descendantPath_.push_back(object);
  DescendantsOf(object, -1, object->Owner());
}

void Parser::BuildDescendants() {
  descendants_.clear();
  descendantsValid_ = true;
  Symbol* unitList = run_.UnitListSymbol;
  if (!unitList || !unitList->Members()) return;
  // The scopes are read in declaration order, and only the few objects with
  // an ancestor are put in unit order and name order: the scopes' own
  // sorted order is not needed.
  const Scope& units = *unitList->Members();
  for (Symbol* unit = units.FirstSymbol; unit; unit = units.NextDeclared(*unit)) {
    if (!unit->Members()) continue;
    const Scope& members = *unit->Members();
    for (Symbol* symbol = members.FirstSymbol; symbol; symbol = members.NextDeclared(*symbol))
      if (Symbol* ancestor = symbol->Ancestor()) descendants_[ancestor].emplace_back(unit, symbol);
  }
  const NamePool& names = symbols().Names();
  const auto before = [&names](const std::pair<Symbol*, Symbol*>& a, const std::pair<Symbol*, Symbol*>& b) {
    // Unit names differ, and so do the names within a unit.
    const int units = CompareNameKeys(names.NameKeyText(a.first->NameId), names.NameKeyText(b.first->NameId));
    if (units != 0) return units < 0;
    return CompareNameKeys(names.NameKeyText(a.second->NameId), names.NameKeyText(b.second->NameId)) < 0;
  };
  for (auto& entry : descendants_) std::sort(entry.second.begin(), entry.second.end(), before);
}

void Parser::DescendantsOf(Symbol* object, int level, const Scope* home) {
  auto found = descendants_.find(object);
  if (found == descendants_.end()) return;
  TopicWriter& topic = *run_.CurrentTopic;
  for (const auto& [unit, descendant] : found->second) {
    // An object that is its own ancestor, directly or through others, would
    // otherwise make the tree endless.
    if (std::find(descendantPath_.begin(), descendantPath_.end(), descendant) != descendantPath_.end()) continue;
    // An object read while hidden has no topic and is not shown.
    if (descendant->Topic == 0) continue;
    if (level < 0) {
      topic.WriteLine("");
      topic.SetEmphasis(true);
      topic.WriteLine("Descendants:");
      topic.SetEmphasis(false);
      topic.ToggleWrap();
      topic.WriteLine("");
      level = 1;
    }
    text_.assign(static_cast<std::size_t>(level), ' ');
    topic.WriteText(text_);
    std::string name;
    if (descendant->Owner() != home) {
      name = symbols().SymbolName(*unit);
      name += '.';
    }
    name += symbols().SymbolName(*descendant);
    topic.WriteLink(name, descendant->Topic);
    topic.WriteLine("");
    descendantPath_.push_back(descendant);
    DescendantsOf(descendant, level + 2, home);
    descendantPath_.pop_back();
  }
  if (level == 1) topic.ToggleWrap();
}

void Parser::WriteAliasTopics(Symbol* first, std::size_t from) {
  if (Hidden || !first || aliases_.size() <= from || !run_.Writer) return;
  const NamePool& names = run_.Names;
  std::sort(aliases_.begin() + static_cast<std::ptrdiff_t>(from), aliases_.end(),
            [&names](const Symbol* a, const Symbol* b) {
              return CompareNames(names.NameText(a->NameId), names.NameText(b->NameId)) < 0;
            });
  for (std::size_t i = from; i < aliases_.size(); ++i) {
    Symbol* alias = aliases_[i];
    if (run_.Writer->MembersShareTopic) {
      Symbol* owner = OwnerSymbol();
      if (run_.Writer->IndexEntries)
        run_.Writer->IndexEntries->AddIndexEntryIds(alias->NameId, owner ? owner->NameId : NoName, first->Topic);
    } else {
      OpenSymbolTopic(alias);
      if (TopicWriter* topic = run_.CurrentTopic.get()) {
        topic->WriteText("See ");
        topic->WriteLink(symbols().SymbolName(*first), first->Topic);
        topic->WriteLine("");
      }
    }
  }
}

void Parser::NextSignificantAfterEnd(std::vector<SeeAlsoEntry>& ownSeeAlso) {
  const int collected = SeeAlsoCount;
  NextSignificant();
  // A "#X" between END and ";" names the type's own "See also" entries, not
  // those of its last member.
  if (run_.WritePass) {
    std::vector<SeeAlsoEntry> afterEnd = TakeSeeAlso(collected);
    std::move(afterEnd.begin(), afterEnd.end(), std::back_inserter(ownSeeAlso));
  }
}

void Parser::ReturnToSummary(std::unique_ptr<TopicWriter> summary) {
  if (run_.CurrentTopic) {
    WriteHelpText();
    WriteSeeAlso();
  }
  run_.CloseCurrentTopic();
  run_.CurrentTopic = std::move(summary);
  TopicWriter& topic = *run_.CurrentTopic;
  if (topic.NoWrap) topic.ToggleWrap();
  topic.EndList();
}

}  // namespace unitdocs
