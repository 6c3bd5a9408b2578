#pragma once
// The declaration parser and topic builder. It reads the interface section of
// each unit through the token pump: in pass 1 it declares every public name
// (with its topic number) in the symbol table, in pass 2 it finds the names
// again and writes their topics, links, summary tables and help text.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parser/run_state.h"

namespace unitdocs {

class Scanner;
class Scope;
class Symbol;
class SymbolTable;
class TopicWriter;
struct SourceEntry;

/// A set of symbol kind codes (0 to 31).
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<int> kinds) {
    for (int k : kinds) bits_ |= std::uint32_t{1} << k;
  }
  /// Every code from 0 to 23 except those given.
  static constexpr KindSet AllExcept(std::initializer_list<int> kinds) {
    KindSet set;
    set.bits_ = (std::uint32_t{1} << 24) - 1;
    for (int k : kinds) set.bits_ &= ~(std::uint32_t{1} << k);
    return set;
  }
  constexpr bool Has(int kind) const { return kind >= 0 && kind < 32 && ((bits_ >> kind) & 1) != 0; }
  constexpr std::uint32_t Bits() const { return bits_; }

 private:
  std::uint32_t bits_ = 0;
};

/// The kinds each summary table lists.
inline constexpr KindSet ConstantKinds{1};
inline constexpr KindSet TypeKinds{2, 18, 21};
inline constexpr KindSet VariableKinds{3};
inline constexpr KindSet RoutineKinds{14, 15, 16, 17, 19};
inline constexpr KindSet UnitOtherKinds{0, 4, 5, 6, 7, 8, 10, 11, 12, 13, 20, 22, 23};
inline constexpr KindSet UnitListKinds{13};
inline constexpr KindSet RecordOtherKinds = KindSet::AllExcept({3, 4, 9});
inline constexpr KindSet ObjectOtherKinds = KindSet::AllExcept({3, 4, 9, 19});

/// What a name in a type position may stand for: a type, or the unit that
/// qualifies one (Base.TBase).
inline constexpr KindSet TypeNameKinds{2, 13, 18, 21};
/// The first name of a type may also be a constant: the bound of a subrange.
inline constexpr KindSet TypeStartKinds{1, 2, 13, 18, 21};

class Parser {
 public:
  static constexpr int MaxHelpLines = 50;
  static constexpr int MaxHelpLineLength = 80;
  static constexpr int MaxSeeAlso = 200;
  static constexpr int MaxTypeName = 63;
  static constexpr int MaxRoutineName = 80;
  static constexpr char LinkMark = '#';

  /// A parser working on the run's scanner, symbol table and help writer.
  explicit Parser(RunState& run);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser();

  /// Reads one queued source file in the current pass: its unit heading, its
  /// USES clause (processing the used units first) and its interface
  /// declarations; in pass 2 also writes the unit's topic.
  void ProcessUnit(SourceEntry& entry);

  /// The scanner's comment hook: a comment "#Z" followed by "+" hides the
  /// declarations that follow, one followed by "-" shows them again.
  void HideHook();

  /// Writes a table of the symbols of the top scope whose kind is in kinds
  /// into the current topic (nothing when none matches).
  void WriteKindTable(std::string_view title, KindSet kinds);
  /// A table and the kinds it lists.
  struct KindTable {
    std::string_view Title;
    KindSet Kinds;
  };
  /// WriteKindTable for each table in turn, the scope read once for up to
  /// eight of them.
  void WriteKindTables(std::initializer_list<KindTable> tables);

  // Parser state that the token pump, the help comments and the declaration
  // readers share.
  bool EchoDeclaration = false;   // copy every token passed over into the current topic
  bool Hidden = false;            // "#Z+" is in force: declare and write nothing
  bool FixedFont = false;         // inside a "#F" block of help text
  std::uint64_t ActiveDirectives = 0;  // bit per token code 19..32 read as a directive
  std::int32_t TokenCount = 0;    // significant tokens since last reset
  std::string TypeName;           // the name whose type is being read
  std::string RoutineName;        // the routine heading being read (pass 2)
  std::string UnitName;           // the unit whose heading was read last in pass 2

  struct SeeAlsoEntry {
    std::string Name;
    std::int32_t Topic = 0;  // 0 when the name is not declared
  };
  std::array<std::string, MaxHelpLines + 1> HelpLines;   // slots 1..50
  std::array<std::uint8_t, MaxHelpLines + 2> LineStyle{};  // 2: toggle NoWrap, 4: toggle Marked
  int HelpLineCount = 0;
  std::array<SeeAlsoEntry, MaxSeeAlso + 1> SeeAlsoList;  // slots 1..200
  int SeeAlsoCount = 0;

  // ---- Token pump ----

  /// Echoes the current token into the current topic (when echoing), then
  /// reads tokens until one in active code arrives.
  void EchoToken();
  /// Advances to the next word or literal, handing comments to the help
  /// comment machinery; returns early at a "#T" comment.
  void NextSignificant();
  /// NextSignificant, then the token must have code.
  void ExpectNext(int code);
  /// NextSignificant until the token has code.
  void SkipTo(int code);
  /// NextSignificant until a token of codes at parenthesis depth 0.
  void SkipUntilAny(std::initializer_list<int> codes);
  /// Like SkipUntilAny, but the current token is the first one looked at.
  void SkipOnUntilAny(std::initializer_list<int> codes);
  /// Skips the rest of a type: up to END, ")", "]", "," or ";".
  void SkipType();
  /// SkipType from the current token on.
  void SkipRestOfType();
  /// While the current token is ".": the identifier after it (at most
  /// maxPart characters) and the "." are added to name, and the token after
  /// them becomes current. Nothing of them is echoed. With restartCount,
  /// TokenCount counts from the token after the name.
  void AppendQualifiedParts(std::string& name, std::size_t maxPart, bool restartCount);
  /// The type name that starts at the current token, with the unit that may
  /// qualify it (Base.TBase), leaving the token after it current. Nothing of
  /// the name is echoed, and a line end after it waits for EchoHeldLineEnd,
  /// so that the caller can write the name as one link first.
  std::string ReadTypeName(bool restartCount);
  /// Echoes the line end that ReadTypeName passed, if it passed one.
  void EchoHeldLineEnd();
  /// Skips the rest of a constant declaration up to its ";": through
  /// parentheses, and through the fields of a record type.
  void SkipConstant();
  /// The topic a name leads to (an alias's target's), 0 when not declared.
  std::int32_t TopicOf(std::string_view name) const;
  /// A link to name's topic in writer, or plain text when it has none.
  void WriteNameLink(TopicWriter* writer, std::string_view name);
  /// WriteNameLink into the current topic.
  void WriteCurrentLink(std::string_view name);
  /// The symbol a name in a type position stands for: the nearest one of
  /// those kinds (a field or routine of the name is passed over); for a
  /// qualified name, a member of those kinds of the unit its first part names.
  Symbol* FindTypeSymbol(std::string_view name, KindSet kinds) const;
  /// Like WriteNameLink, for a name in a type position.
  void WriteTypeLink(TopicWriter* writer, std::string_view name, KindSet kinds = TypeNameKinds);
  /// The unit, record or object whose scope is on top.
  Symbol* OwnerSymbol() const;
  /// The owner's name as a link, then "." and name, into the current topic.
  void WriteDeclaredName(std::string_view name);
  /// Closes the open topic and opens symbol's, with its index entry; with no
  /// symbol (a name pass 2 cannot find again) no topic is left open.
  void OpenSymbolTopic(Symbol* symbol);

  // ---- Help comments ----

  enum MarkupCode { MarkupPlain, MarkupFixed, MarkupMarked, MarkupSeeAlso, MarkupTopic, MarkupHide };
  /// Which markup word a comment piece opens with.
  static MarkupCode MarkupKind(std::string_view text);
  /// Strips a comment piece of its delimiters and blanks.
  std::string CleanComment(std::string_view text) const;
  /// Appends the cleaned text as the next help line (at most 50).
  void AddHelpLine(std::string_view text);
  /// Reads the names of a "#X" comment into the "See also" list (at most 200).
  void ParseSeeAlso();
  /// Handles the "#T" comment that is the current token.
  void TopicComment();
  /// The name of the "#T" comment that is the current token; the text after
  /// it becomes the first help line.
  std::string ReadTopicName();
  /// The symbol pass 1 declared for a "#T" topic's name, or none.
  Symbol* TopicSymbol(std::string_view name) const;
  /// Writes the collected help lines into the current topic.
  void WriteHelpText();
  /// Writes one help line with its #name# links.
  void WriteHelpLine(std::string_view line);
  /// Writes and empties the "See also" table of the current topic.
  void WriteSeeAlso();
  /// Orders the "See also" entries by name, without regard to case.
  void SortSeeAlsoList();
  /// Takes the "See also" entries collected after the first from, leaving
  /// those: a record's or object's own list, kept while its members are read.
  std::vector<SeeAlsoEntry> TakeSeeAlso(int from = 0);
  /// Adds entries taken with TakeSeeAlso to the list (at most 200 in all).
  void PutBackSeeAlso(std::vector<SeeAlsoEntry> entries);

  // ---- Declarations ----

  /// The declarations after the USES clause, up to IMPLEMENTATION.
  void InterfaceDeclarations();
  /// A CONST section: the current token is CONST.
  void ConstSection();
  /// A TYPE section: the current token is TYPE.
  void TypeSection();
  /// A VAR section: the current token is VAR.
  void VarSection();
  /// A list of variable or field declarations; summary is the record's or
  /// object's topic that gets one line per field, or none.
  void VarList(TopicWriter* summary, std::string_view indent);
  /// The type after "=" or ":"; nested for component types.
  void TypeExpression(TopicWriter* summary, bool nested);

  // ---- Routines, records and objects ----

  /// A procedure, function, constructor or destructor heading with its
  /// directives; summary is the object's topic for a method.
  void RoutineHeading(TopicWriter* summary);
  /// The "Overrides" line of a method whose ancestor declares its name.
  void WriteOverrides();
  /// A record type: the current token is RECORD; its fields are declared in
  /// the scope of TypeName.
  void RecordType();
  /// The variant part of a record: the current token is CASE.
  void VariantPart(TopicWriter* summary, std::string_view indentation);
  /// An object type: the current token is OBJECT; its fields and methods are
  /// declared in the scope of TypeName.
  void ObjectType();
  /// The indented tree of object's descendants in every unit read.
  void WriteDescendants(Symbol* object);
  /// The topics (or index entries) of the later names of first's list: the
  /// aliases collected from position from on, in name order.
  void WriteAliasTopics(Symbol* first, std::size_t from);

  // ---- Units ----

  /// The USES clause that is the current token.
  void UsesClause();
  /// A program, library or other file: only its USES clause is read.
  void NonUnitFile();

 private:
  Scanner& scan() const { return run_.Scan; }
  SymbolTable& symbols() const { return run_.Symbols; }
  /// The echo of the current token into its topic (EchoToken's writing).
  void EchoCurrentToken();
  /// Declares name in the top scope unless hidden; the result (or none)
  /// becomes the current symbol.
  Symbol* DeclareSymbol(std::string_view name, std::uint8_t kind);
  /// The topic echoed tokens go to.
  TopicWriter* EchoTopic() const;
  /// WriteText into the current topic when one is open.
  void WriteCurrent(std::string_view text);
  bool IsTopicComment() const;
  bool IsLineEnd() const;
  bool InActiveDirectives(int code) const;
  void AddDirective(int code) { ActiveDirectives |= std::uint64_t{1} << code; }
  void RemoveDirective(int code) { ActiveDirectives &= ~(std::uint64_t{1} << code); }
  /// Consumes a comment piece; true when it is a "#T" comment left current.
  bool HandleComment(bool& resumeAtComment);
  void ApplyLineStyle(std::uint8_t style);
  /// HelpLineCount := 0, and no style bits carry over to the next help text.
  void ResetHelpLines();
  void DescendantsOf(Symbol* object, int level, const Scope* home);
  /// The topic a summary table links a symbol to (0: not listed), for a
  /// symbol whose name is one that tables list.
  static std::int32_t TableTopic(const Symbol& symbol, KindSet kinds);
  /// The topic by which a symbol's name counts for a table's width, if its
  /// name is one that tables list (0: it does not count).
  std::int32_t TableWidthTopic(const Symbol& symbol, KindSet kinds) const;
  void ProcessFile(SourceEntry& entry);
  /// In a CONST or TYPE section: handles "#T" comments until the next name
  /// (true) or the end of the section (false); anything else is an error.
  bool AtSectionName();
  /// Between the unit heading and INTERFACE: "#T" comments, each opening a
  /// topic; then the token must be INTERFACE.
  void ReadHeaderTopics();
  /// After INTERFACE: the USES clauses and "#T" comments, then the declarations.
  void ReadInterface();
  /// A "#T" topic written before a unit's heading, kept until the unit it
  /// belongs to is known.
  struct LeadingTopic {
    std::string Name;
    std::vector<std::string> Lines;     // its help lines (pass 2)
    std::vector<std::uint8_t> Styles;   // their LineStyle bits, and those after the last
    std::vector<SeeAlsoEntry> SeeAlso;  // its "See also" names (pass 2)
  };
  /// Before the first word of a file: the "#T" comments and the help text
  /// after each.
  std::vector<LeadingTopic> ReadLeadingTopics();
  /// Declares (pass 1) or writes (pass 2) the topics read before the heading
  /// as topics of the unit whose scope is on top; hidden is Hidden as it was
  /// at the unit's name.
  void PlaceLeadingTopics(std::vector<LeadingTopic>& topics, bool hidden);
  /// Passes over "#T" comments where nothing is documented.
  void SkipTopicComments();
  /// Past a record's or object's END: "See also" entries collected before
  /// the next word go to ownSeeAlso, the type's own list.
  void NextSignificantAfterEnd(std::vector<SeeAlsoEntry>& ownSeeAlso);
  /// Finishes the open member topic and makes summary, the record's or
  /// object's own topic, current again with its member list ended.
  void ReturnToSummary(std::unique_ptr<TopicWriter> summary);

  // One more level of type nesting (a component type, a record's fields, a
  // variant) while it lives. Each level recurses, so a source that nests
  // deeper than any real unit ends the run with a source error instead of
  // running out of stack.
  class NestingLevel {
   public:
    explicit NestingLevel(Parser& parser);
    ~NestingLevel() { --parser_.nesting_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

   private:
    Parser& parser_;
  };

  RunState& run_;
  std::string text_;           // reused buffer for text written with a blank added
  // The symbols of a scope that WriteKindTables may list, kept across calls.
  std::vector<const Symbol*> tableSymbols_;
  // Where the echo last wrote a token ending in a word, with no blank after it.
  const TopicWriter* wordEchoTopic_ = nullptr;
  std::int64_t wordEchoEnd_ = 0;  // the size of its text then
  TopicWriter* echoOverride_ = nullptr;  // a summary that receives echoed case labels
  bool holdLineEnds_ = false;  // ReadTypeName is looking past a type name
  bool heldLineEnd_ = false;   // ... and passed a line end that is still to be echoed
  std::vector<Symbol*> aliases_;         // later names of the variable lists being read
  std::vector<Symbol*> descendantPath_;  // objects on the current descendants branch
  // Every object declared in a unit scope, under its ancestor, with its unit,
  // in unit order and then name order; built when first needed in pass 2 and
  // again after an ancestor changes.
  std::unordered_map<const Symbol*, std::vector<std::pair<Symbol*, Symbol*>>> descendants_;
  bool descendantsValid_ = false;
  int nesting_ = 0;  // open NestingLevels
  void BuildDescendants();
  std::vector<SourceEntry*> unitsInProgress_;  // files being read, outermost first
};

}  // namespace unitdocs
