// Units: one source file read in the current pass, with the scanner and
// parser state of the file isolated from the file that uses it. In pass 2
// the unit's topic is written before its declarations are read: pass 1 has
// declared them all, so its summary tables can be complete.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "scanner/source_queue.h"
#include "parser/parser.h"
#include "scanner/scanner.h"
#include "symbols/symbol_table.h"
#include "util/errors.h"
#include "util/run_end.h"
#include "util/settings.h"
#include "util/strings.h"
#include "writers/base/help_writer.h"
#include "writers/base/topic_writer.h"

namespace unitdocs {

namespace {

constexpr int kUnitLevel = 5;  // the language level whose symbols a unit starts with

// Only "#T" names can hold a "."; pass 2 does not find them again (a dotted
// name is looked up by its parts), so they have no topic to link to.
bool HasTopicToList(std::string_view name) { return name.find('.') == std::string_view::npos; }

}  // namespace

void Parser::ProcessUnit(SourceEntry& entry) {
  Scanner& s = scan();
  if (run_.Writer) symbols().MembersShareTopic = run_.Writer->MembersShareTopic;

  const int savedFileDepth = s.FileDepth;
  const std::size_t savedScopeDepth = symbols().ScopeDepth();
  NameList savedConditionals = s.SaveConditionals();
  const int savedIfDepth = s.IfDepth;
  const int savedSkipDepth = s.SkipDepth;
  const bool savedScanActive = s.ScanActive;
  const std::uint32_t savedSwitches = s.CompilerSwitches;
  const bool savedHidden = Hidden;
  const std::string savedRoutineName = RoutineName;
  const bool savedEcho = EchoDeclaration;
  const bool savedFixedFont = FixedFont;

  s.ResetConditionals(kUnitLevel);
  s.IfDepth = 0;
  s.SkipDepth = 0;
  s.ScanActive = true;
  // Every unit, in each pass, starts from the switches of the command line,
  // so that an $IFOPT gives the same answer in both passes and a used unit
  // does not see the switches its user set.
  s.CompilerSwitches = s.CommandLineSwitchState;
  Hidden = false;
  RoutineName.clear();
  EchoDeclaration = false;
  FixedFont = false;  // an unwrapped block does not reach into another file
  ActiveDirectives = 0;
  s.OpenSourceFile(entry.HostPath.empty() ? entry.FileName : entry.HostPath);

  unitsInProgress_.push_back(&entry);
  ProcessFile(entry);
  unitsInProgress_.pop_back();

  symbols().PopScopesTo(savedScopeDepth);
  s.RestoreConditionals(std::move(savedConditionals));
  while (s.FileDepth > savedFileDepth) s.CloseSourceFile();
  s.IfDepth = savedIfDepth;
  s.SkipDepth = savedSkipDepth;
  s.ScanActive = savedScanActive;
  s.CompilerSwitches = savedSwitches;
  Hidden = savedHidden;
  RoutineName = savedRoutineName;
  EchoDeclaration = savedEcho;
  FixedFont = savedFixedFont;
}

void Parser::ProcessFile(SourceEntry& entry) {
  Scanner& s = scan();
  if (run_.CollectPass) {
    NextSignificant();
    std::vector<LeadingTopic> leading = ReadLeadingTopics();
    if (s.TokenCode != TokUnit) {
      NonUnitFile();
      return;
    }
    NextSignificant();
    Symbol* unit = DeclareSymbol(s.TokenText, KindUnit);
    symbols().PushScope(unit);
    PlaceLeadingTopics(leading, Hidden);
    ExpectNext(TokSemicolon);
    NextSignificant();
    ReadHeaderTopics();
    ReadInterface();
    return;
  }

  run_.WritePass = true;
  RunSettings& settings = run_.Settings;
  if (settings.OutputFileName.empty()) settings.OutputFileName = UpperText(BaseNamePart(entry.FileName));
  ResetHelpLines();
  SeeAlsoCount = 0;
  NextSignificant();
  std::vector<LeadingTopic> leading = ReadLeadingTopics();
  if (s.TokenCode != TokUnit) {
    NonUnitFile();
    return;
  }
  // A banner or licence before UNIT is not the unit's help text: that is
  // what stands between its heading and INTERFACE.
  ResetHelpLines();
  SeeAlsoCount = 0;
  NextSignificant();
  const std::string name = s.TokenText;
  const bool hiddenAtName = Hidden;  // as pass 1 declared the topics before the heading
  ++run_.UnitCount;
  run_.CurrentSymbol = symbols().FindSymbol(name);
  Symbol* unit = run_.CurrentSymbol;
  symbols().PushScope(unit);
  RoutineName.assign(name, 0, MaxRoutineName);
  UnitName = name;

  run_.CloseCurrentTopic();
  if (unit && run_.Writer) {
    const std::int32_t topic = unit->Topic;
    run_.CurrentTopic = run_.Writer->NewTopic(topic, nullptr);
    if (!run_.CurrentTopic) EndOutOfMemory();
    if (run_.Writer->IndexEntries) run_.Writer->IndexEntries->AddIndexEntry(name, "Unit", topic);
    TopicWriter& heading = *run_.CurrentTopic;
    heading.SetEmphasis(true);
    heading.WriteText("Unit " + name + " (in ");
    const std::int32_t contents = run_.ContentsTopic ? run_.ContentsTopic->Topic : run_.ContentsTopicNumber;
    heading.WriteLink(FileNamePart(settings.OutputFileName), contents);
    heading.WriteLine(" help file)");
    heading.SetEmphasis(false);
  }
  ExpectNext(TokSemicolon);
  NextSignificant();  // the comments before INTERFACE, or before a "#T" there, are the unit's help text
  WriteHelpText();
  WriteKindTables({{"Constants:", ConstantKinds},
                   {"Types:", TypeKinds},
                   {"Variables:", VariableKinds},
                   {"Functions and Procedures:", RoutineKinds},
                   {"Other:", UnitOtherKinds}});
  WriteSeeAlso();
  PlaceLeadingTopics(leading, hiddenAtName);
  ReadHeaderTopics();
  ReadInterface();
  if (run_.CurrentTopic) {
    run_.CurrentTopic->WriteLine("");
    if (run_.Writer) run_.Writer->CloseTopic(std::move(run_.CurrentTopic));
    run_.CurrentTopic.reset();
  }
}

void Parser::UsesClause() {
  Scanner& s = scan();
  Symbol* unit = OwnerSymbol();
  symbols().PopScope();
  // Nothing of the used units is written into the using unit's topic.
  std::unique_ptr<TopicWriter> saved = std::move(run_.CurrentTopic);
  while (s.TokenCode != TokSemicolon) {
    NextSignificant();
    if (s.TokenCode != TokIdentifier) continue;
    const std::string name = s.TokenText;
    SourceEntry* entry = run_.Queue.FindUnitFile(name);
    if (entry && !entry->Processed) {
      if (std::find(unitsInProgress_.begin(), unitsInProgress_.end(), entry) != unitsInProgress_.end())
        s.ReportSourceError("Circular unit reference");
      // The used unit is read with only the unit list and its own USES in
      // view, as when it is read first: not with the units its user named.
      std::vector<Scope*> usersView = symbols().TakeStack();
      symbols().PushScope(run_.UnitListSymbol);
      ProcessUnit(*entry);
      entry->Processed = true;
      symbols().RestoreStack(std::move(usersView));
    }
    // The used unit's scope, or RootScope for a unit that was not read.
    symbols().PushScope(run_.UnitListSymbol ? run_.UnitListSymbol->FindMember(name) : nullptr);
    NextSignificant();
  }
  NextSignificant();
  run_.CloseCurrentTopic();
  symbols().PushScope(unit);
  run_.CurrentTopic = std::move(saved);
}

void Parser::NonUnitFile() {
  Scanner& s = scan();
  const std::size_t depth = symbols().ScopeDepth();
  symbols().PushScope(symbols().NullSymbol());
  if (s.TokenCode == TokProgram) {
    ExpectNext(TokIdentifier);
    NextSignificant();
    if (s.TokenCode == TokLeftParen) {
      SkipUntilAny({TokRightParen});
      ExpectNext(TokSemicolon);
    }
    NextSignificant();
  } else if (s.TokenCode == TokLibrary) {
    ExpectNext(TokIdentifier);
    ExpectNext(TokSemicolon);
    NextSignificant();
  }
  SkipTopicComments();  // a program documents nothing, but its USES is still read
  if (s.TokenCode == TokUses) UsesClause();
  symbols().PopScopesTo(depth);
}

std::int32_t Parser::TableTopic(const Symbol& symbol, KindSet kinds) {
  std::int32_t topic = 0;
  if (kinds.Has(symbol.Kind)) {
    topic = symbol.Topic;
  } else if (symbol.Kind == KindAlias) {
    const Symbol* target = static_cast<const AliasSymbol&>(symbol).Target;
    if (target && kinds.Has(target->Kind)) topic = target->Topic;
  }
  return topic;
}

std::int32_t Parser::TableWidthTopic(const Symbol& symbol, KindSet kinds) const {
  if (symbol.Kind == KindAlias) {
    const Symbol* target = static_cast<const AliasSymbol&>(symbol).Target;
    if (target && kinds.Has(target->Kind)) return target->Topic;
  }
  return symbol.Topic;
}

void Parser::WriteKindTable(std::string_view title, KindSet kinds) { WriteKindTables({{title, kinds}}); }

void Parser::WriteKindTables(std::initializer_list<KindTable> tables) {
  TopicWriter* topic = run_.CurrentTopic.get();
  const Scope* top = symbols().TopScope();
  if (Hidden || !topic || !top) return;
  constexpr std::size_t kMaxTables = 8;
  if (tables.size() > kMaxTables) {
    for (const KindTable& table : tables) WriteKindTables({table});
    return;
  }
  // One pass over the scope tells for every table whether it lists anything
  // and how wide its names are. Only symbols of its own kinds with a topic
  // count for the first: records and objects read while hidden are in the
  // scopes without a topic, and a table never has a heading alone.
  // The symbols that count for some table are kept for the tables' lists:
  // every symbol a table links to is among them (its topic there is the one
  // it counts by, or its own of the table's kinds), and their names were
  // looked at already.
  std::array<bool, kMaxTables> listed{};
  std::array<std::size_t, kMaxTables> width{};
  const std::size_t count = tables.size();
  tableSymbols_.clear();
  for (const Symbol* s = top->FirstSymbol; s; s = top->NextDeclared(*s)) {
    std::uint32_t counted = 0, widens = 0;  // bit per table
    for (std::size_t i = 0; i < count; ++i) {
      const KindSet kinds = tables.begin()[i].Kinds;
      if (kinds.Has(s->Kind) && s->Topic != 0) counted |= 1u << i;
      if (TableWidthTopic(*s, kinds) != 0) widens |= 1u << i;
    }
    if ((counted | widens) == 0) continue;
    const std::string_view name = symbols().SymbolName(*s);
    if (!HasTopicToList(name)) continue;
    tableSymbols_.push_back(s);
    for (std::size_t i = 0; i < count; ++i) {
      if ((counted >> i) & 1) listed[i] = true;
      if ((widens >> i) & 1) width[i] = std::max(width[i], name.size());
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!listed[i]) continue;
    const KindSet kinds = tables.begin()[i].Kinds;
    topic->WriteHeading(tables.begin()[i].Title);
    for (const Symbol* s : tableSymbols_)
      if (std::int32_t linked = TableTopic(*s, kinds))
        topic->WriteLinkLine(symbols().SymbolName(*s), static_cast<std::int16_t>(width[i]), linked);
    topic->EndList();
  }
}

std::vector<Parser::LeadingTopic> Parser::ReadLeadingTopics() {
  std::vector<LeadingTopic> topics;
  while (IsTopicComment()) {
    LeadingTopic topic;
    topic.Name = ReadTopicName();
    const bool kept = !Hidden;
    NextSignificant();  // the comments that follow are its help text
    if (!kept) continue;
    if (run_.WritePass) {
      topic.Lines.assign(HelpLines.begin() + 1, HelpLines.begin() + 1 + HelpLineCount);
      const int styles = std::min(HelpLineCount + 1, MaxHelpLines);
      topic.Styles.assign(LineStyle.begin() + 1, LineStyle.begin() + 1 + styles);
      topic.SeeAlso = TakeSeeAlso();
    }
    topics.push_back(std::move(topic));
  }
  ResetHelpLines();
  SeeAlsoCount = 0;
  return topics;
}

void Parser::PlaceLeadingTopics(std::vector<LeadingTopic>& topics, bool hidden) {
  if (topics.empty()) return;
  // Pass 2 places them after the comments of the unit's header, whose "#Z"
  // must not undo what pass 1 declared.
  const bool savedHidden = Hidden;
  Hidden = hidden;
  for (LeadingTopic& topic : topics) {
    if (run_.CollectPass) {
      DeclareSymbol(topic.Name, KindTopic);
      continue;
    }
    OpenSymbolTopic(TopicSymbol(topic.Name));
    HelpLineCount = static_cast<int>(topic.Lines.size());
    std::move(topic.Lines.begin(), topic.Lines.end(), HelpLines.begin() + 1);
    std::copy(topic.Styles.begin(), topic.Styles.end(), LineStyle.begin() + 1);
    // Its "See also" names were read before the unit's own names were in view.
    for (SeeAlsoEntry& entry : topic.SeeAlso) entry.Topic = TopicOf(entry.Name);
    PutBackSeeAlso(std::move(topic.SeeAlso));
    WriteHelpText();
    WriteSeeAlso();
    ResetHelpLines();
    SeeAlsoCount = 0;
  }
  Hidden = savedHidden;
}

void Parser::SkipTopicComments() {
  while (IsTopicComment()) {
    scan().TokenText.clear();
    NextSignificant();
  }
}

void Parser::ReadHeaderTopics() {
  while (IsTopicComment()) TopicComment();
  scan().ExpectToken(TokInterface);
}

void Parser::ReadInterface() {
  Scanner& s = scan();
  NextSignificant();
  while (s.TokenCode == TokUses || IsTopicComment()) {
    if (IsTopicComment())
      TopicComment();
    else
      UsesClause();
  }
  InterfaceDeclarations();
}

}  // namespace unitdocs
