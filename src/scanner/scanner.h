#pragma once
// The Pascal scanner: turns a unit and its include files into tokens, acts on
// compiler directives and conditional compilation, keeps the compiler switch
// states and reports source errors with their location.
//
// The parser reads the current token (TokenCode, TokenClass, TokenText) and
// the other public state directly after each NextToken.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "scanner/dictionary.h"
#include "scanner/name_list.h"
#include "scanner/progress_line.h"
#include "scanner/switches.h"

namespace unitdocs {

/// The first character of a word (an identifier or keyword). Characters from
/// 128 up never belong to a word, although the case table maps some accented
/// letters to A to Z.
constexpr bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

namespace scanner_detail {
// IsWordChar for each byte: the scanner asks it of every character of a word.
inline constexpr auto kWordChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[c] = IsWordStart(static_cast<char>(c)) || (c >= '0' && c <= '9');
  return table;
}();
}  // namespace scanner_detail

/// A later character of a word.
inline bool IsWordChar(char c) { return scanner_detail::kWordChars[static_cast<unsigned char>(c)]; }

struct RunSettings;

/// TokenClass values.
enum TokenClassCode : std::uint8_t {
  ClassComment = 0,    // a comment piece, or a run of text in an excluded section
  ClassDirective = 1,  // the first piece of a comment that starts with "$"
  ClassLiteral = 2,    // a number or a string constant
  ClassWord = 3,       // identifier, keyword or symbol: looked up in the keyword table
  ClassSpace = 4,      // blanks and control characters within a line, or a line end
};

/// TokenCode values. Texts sharing a code are listed in the comment.
enum TokenCodeValue : std::uint8_t {
  TokNone = 0,        // not a word, or in an excluded section
  TokIdentifier = 1,  // any word or symbol that is not a keyword
  TokProgram = 3,
  TokLibrary = 4,
  TokUnit = 5,
  TokLabel = 6,
  TokConst = 7,
  TokType = 8,
  TokVar = 9,
  TokExports = 10,
  TokProcedure = 11,
  TokFunction = 12,
  TokConstructor = 13,
  TokDestructor = 14,
  TokBegin = 15,
  TokAsm = 16,
  TokEnd = 17,
  TokImplementation = 18,
  TokExternal = 19,
  TokForward = 20,
  TokInterrupt = 21,
  TokAbsolute = 22,
  TokVirtual = 23,
  TokFar = 24,
  TokNear = 25,
  TokPrivate = 26,
  TokPublic = 27,
  TokName = 28,
  TokIndex = 29,
  TokResident = 30,
  TokExport = 31,
  TokAssembler = 32,
  TokInline = 33,
  TokInterface = 34,
  TokUses = 35,
  TokRecord = 36,
  TokCase = 37,
  TokOf = 38,
  TokString = 39,
  TokPacked = 40,
  TokSet = 41,
  TokFile = 42,
  TokArray = 43,
  TokNil = 44,
  TokWith = 45,
  TokDo = 46,
  TokDownTo = 47,  // DOWNTO, TO
  TokElse = 48,
  TokFor = 49,
  TokGoto = 50,
  TokIf = 51,
  TokRepeat = 52,
  TokThen = 53,
  TokUntil = 54,
  TokWhile = 55,
  TokLeftParen = 56,     // (
  TokRightParen = 57,    // )
  TokLeftBracket = 58,   // [ (.
  TokRightBracket = 59,  // ] .)
  TokComma = 60,
  TokColon = 61,
  TokSemicolon = 62,
  TokEqual = 63,
  TokCaret = 64,
  TokPeriod = 65,
  TokAssign = 66,   // :=
  TokRange = 67,    // ..
  TokAddOp = 68,    // + -
  TokMulOp = 69,    // * /
  TokMulWord = 70,  // AND DIV MOD SHL SHR
  TokAddWord = 71,  // OR XOR
  TokRelOp = 72,    // < > <> <= >=
  TokIn = 73,
  TokAt = 74,  // @
  TokNot = 75,
  TokObject = 76,
  TokInherited = 77,
};

/// Numbers of the source error messages (SourceError).
enum SourceErrorNumber : int {
  ErrorNestedFiles = 1,       // "Number of nested files exceeds stack size"
  ErrorSeekSource = 2,        // "Error seeking into source file"
  ErrorLineTooLong = 3,       // "Source line length exceeds 127 characters"
  ErrorUnexpectedEof = 5,     // "Unexpected end of file"
  ErrorImplementationExpected = 7,
  ErrorUnknownIdentifier = 8,
  ErrorInDeclaration = 11,
};

/// The text of a numbered source error message; empty for unused numbers.
std::string_view SourceErrorText(int number);

/// One open (or temporarily closed) source file of the include stack.
struct FileFrame {
  std::uint32_t SavedLineNumber = 0;  // LineNumber when a file was opened on top
  std::uint64_t SavedLineStart = 0;   // file offset of the current line
  std::string Name;                   // host path the file was opened with
  int SavedLinePos = 0;
  int SavedTokenColumn = 0;
  bool SavedInComment = false;
  bool SavedIsInclude = false;
  bool IsOpen = false;
  int Handle = -1;                  // host file descriptor while open
  std::unique_ptr<std::string> Text;  // in-memory source (OpenSourceText), else null
  // The read buffer of this file while a file opened on top is read, so
  // that reading resumes from it instead of seeking back and reading again;
  // while this file is the top one, a spare buffer for the next file opened
  // at this depth (or empty).
  std::vector<char> Buffer;
  std::size_t SavedBufferPos = 0;
  std::size_t SavedBufferLength = 0;
  std::uint64_t SavedBufferOffset = 0;
  bool SavedFileEnded = false;
  std::ptrdiff_t SavedPrefetched = -1;  // a first block read at the open and not yet taken
};

class Scanner {
 public:
  static constexpr int MaxFileDepth = 256;
  static constexpr int MaxTokenLength = 127;
  static constexpr int MaxLineLength = 127;
  static constexpr int KeywordBuckets = 63;

  /// A scanner that writes reports and progress to standard output.
  Scanner();
  /// A scanner that writes to console; terminal says whether in-place
  /// progress redraws are shown there.
  Scanner(std::ostream& console, bool terminal);
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  ~Scanner();

  // ---- Tokens ----

  /// Prepares a run: the keyword table for level, the /$ switches and the
  /// /I directories and /D symbols of the settings, the tab settings.
  void InitScanner(int level, const RunSettings& settings);
  /// Closes every file, frees the frames and the keyword table.
  void DoneScanner();
  /// Looks for include files through paths' kept directory listings from
  /// now on. REQUIRES: paths outlives the scanner.
  void ShareFolderListings(HostPathResolver& paths) { paths_ = &paths; }
  /// Reads the next token into TokenCode, TokenClass, TokenText, TokenColumn;
  /// may act on a directive, open or close include files, call CommentHook.
  void NextToken();
  /// NextToken until a token of included text that is not a run of blanks
  /// within a line (a line end is a token of its own), nor a line end when
  /// passLineEnds. What is passed is passed in place where it can be,
  /// without being copied into TokenText, and the commonest tokens after it
  /// are read without NextToken's dispatch.
  void NextTokenPastBlanks(bool passLineEnds = false);
  /// Reports ExpectedError(code) unless TokenCode is code; does not advance.
  void ExpectToken(int code);
  /// Registers text as a keyword with code; without memory, SystemError 203.
  void AddKeyword(std::string_view text, int code);

  // ---- Source files and lines ----

  /// Opens a file (any letter case, either separator) as the current file.
  void OpenSourceFile(std::string_view name);
  /// Makes text the current file under name, as if a file held it.
  void OpenSourceText(std::string_view name, std::string_view text);
  /// Closes the current file and resumes the one below it, if any.
  void CloseSourceFile();
  /// Moves the read position one character on, reading lines and closing
  /// finished include files as needed.
  void AdvanceChar() {
    if (++LinePos > lineLength_) AdvanceLine();
    CurrentChar = line_[LinePos - 1];
    LookaheadChar = LinePos < lineLength_ ? line_[LinePos] : ' ';
  }
  /// The current line after tab expansion, with a CR at its end (without it
  /// while a line too long is reported).
  std::string_view Line() const { return line_; }
  /// Reads the next line of the current file: where it lies in the read
  /// buffer when it can, else into a copy of its own.
  void ReadSourceLine();
  /// Opens a frame's file by name, closing outer files when handles run out.
  /// A name resolved from dosName that is not found is resolved once more
  /// from fresh folder listings (name then holds what was opened). With
  /// readFirstBlock (a file opened on top) its first block is read into the
  /// read buffer at once.
  void ReopenFile(FileFrame& frame, std::string& name, std::string_view dosName = {},
                  bool readFirstBlock = false);
  /// Reports that name could not be opened (the text of dosError, then the
  /// name): at the current place when atPlace (the directive or USES clause
  /// that asked for the file), else without a place (a unit named on the
  /// command line, while the line state is still the previous file's).
  [[noreturn]] void OpenFailed(int dosError, const std::string& name, bool atPlace);
  /// A copy of text; without memory, SystemError 203.
  std::string HeapString(std::string_view text);

  // ---- Progress line ----

  /// Erases the progress line (on a terminal) or ends it (in a log).
  void ClearProgressLine() { progress_.ClearProgressLine(); }
  /// Ends the progress line.
  void EndProgressLine() { progress_.EndProgressLine(); }
  /// Writes text on the progress line.
  void WriteProgress(std::string_view text) { progress_.WriteProgress(text); }
  /// Replaces the "(n)" counter at the end of the progress line.
  void ShowLineCount(std::uint32_t n) { progress_.ShowLineCount(n); }
  /// The console the scanner writes to, and whether it is a terminal.
  std::ostream& Console() const { return progress_.Out(); }
  /// True when in-place progress redraws are shown on the console.
  bool ConsoleIsTerminal() const { return progress_.IsTerminal(); }

  // ---- Error reports: each prints and ends the run with exit code 1 ----

  /// File, line, text; the line; a caret under TokenColumn.
  [[noreturn]] void ReportSourceError(std::string_view text);
  /// ReportSourceError with a numbered message.
  [[noreturn]] void SourceError(int number);
  /// "\"" + the keyword text of code + "\" expected".
  [[noreturn]] void ExpectedError(int code);
  /// ReportSourceError with the text of a DOS or run-time error code.
  [[noreturn]] void SystemError(int code);
  /// SystemError(code) unless code is 0.
  void CheckIO(int code) {
    if (code != 0) SystemError(code);
  }

  // ---- Directives and conditional compilation ----

  /// Acts on the directive comment piece in TokenText.
  void HandleDirective();
  /// Adds name, upper-cased, to ConditionalSymbols (a second copy if present).
  void DefineSymbol(std::string_view name);
  /// Removes one copy of name.
  void UndefineSymbol(std::string_view name);
  /// True when name, in any case, is defined.
  bool IsSymbolDefined(std::string_view name) const;
  /// The symbols a unit starts with at level, then the /D symbols.
  void ResetConditionals(int level);
  /// A copy of ConditionalSymbols, for RestoreConditionals.
  NameList SaveConditionals() const { return ConditionalSymbols; }
  /// Puts back a list from SaveConditionals.
  void RestoreConditionals(NameList saved) { ConditionalSymbols = std::move(saved); }
  /// IncludeDirs := every non-empty ";"-separated item of lists, upper-cased,
  /// each once, in order.
  void SetIncludeDirs(const std::vector<std::string>& lists);
  /// fullName := name if it exists, else the first directory of list + name
  /// that exists; false (fullName = name) if none does.
  bool FindInDirs(const std::vector<std::string>& list, std::string_view name, std::string& fullName) const;
  /// True when name is an existing file.
  bool FileExists(std::string_view name) const;
  /// Floating-point hardware, as CoprocessorProbe says.
  bool HasCoprocessor() const { return CoprocessorProbe ? CoprocessorProbe() : true; }

  /// Simulates a host that refuses to open more than n files at once
  /// (0: no limit beyond the host's own).
  void SetMaxOpenFiles(int n) { maxOpenFiles_ = n; }
  /// Source files currently open on the host.
  int OpenFileCount() const { return openFileCount_; }

  // ---- Token state ----
  std::uint8_t TokenCode = 0;
  std::uint8_t TokenClass = ClassSpace;
  std::string TokenText;  // at most MaxTokenLength characters, case as written
  int TokenColumn = 0;    // read position when the token started
  bool ScanActive = true;   // false while conditional compilation excludes text
  bool InComment = false;   // the last comment piece ended at a line end
  bool CommentIsDirective = false;
  bool CommentParenStar = false;
  int LanguageLevel = 0;
  Dictionary KeywordTable;
  std::function<void()> CommentHook;  // after each active non-directive comment piece

  // ---- Line and file state ----
  int LinePos = 0;         // from 1; 0 right after a file was opened
  char CurrentChar = 0;
  char LookaheadChar = 0;
  std::uint32_t LineNumber = 0;  // lines read from the current file
  std::string SourceName;        // host path of the current file; empty when none
  bool IsIncludeFile = false;
  int FileDepth = 0;
  std::uint32_t FilesOpened = 0;
  std::uint32_t LinesRead = 0;
  bool ShowProgress = false;
  std::uint32_t NextUpdateTick = 0;
  bool ReleaseFileNames = true;
  bool ShowErrorLocation = false;
  bool ExpandTabs = true;
  std::int16_t TabSize = 8;  // only the low byte is used
  std::function<std::uint32_t()> TickCounter;  // BIOS ticks; BiosTickCount unless replaced

  // ---- Conditional compilation and switches ----
  NameList ConditionalSymbols{1024};
  std::vector<std::string> IncludeDirs;  // the /I directories, upper-cased, each once, any number and length
  std::vector<std::string> CommandLineSymbols;  // /D symbols as given
  int IfDepth = 0;    // open conditional sections
  int SkipDepth = 0;  // IfDepth of the section that began the current skip
  std::uint32_t CompilerSwitches = 0;
  std::uint32_t CommandLineSwitchState = 0;  // the switches after the /$ options: each unit starts from them
  std::function<bool()> CoprocessorProbe;  // HostHasCoprocessor unless replaced

 private:
  void AdvanceLine();
  void OpenFrame(std::string name, std::unique_ptr<std::string> text, std::string_view dosName = {});
  void ShowRedrawCount(std::uint32_t n);
  void ReadComment();
  void ReadCommentStart(bool parenStar);
  void ReadString();
  int ReadNumber();  // returns how many characters the number has
  void ReadSkippedText();
  /// The part of NextToken after its first step: reads the token that the
  /// current character begins.
  void ReadCurrentToken();
  /// TokenCode of the word token in TokenText.
  void SetWordCode();
  /// SetWordCode for a word token read from the current line, where it
  /// begins at index start.
  void SetLineWordCode(int start);
  void AppendToken(char c) {
    if (TokenText.size() < MaxTokenLength) TokenText.push_back(c);
  }
  /// AppendToken for each of count characters at once.
  void AppendTokenRun(const char* text, std::size_t count) {
    std::size_t room = MaxTokenLength - TokenText.size();
    TokenText.append(text, count < room ? count : room);
  }
  /// Appends the current character and those after it while keep(c) holds,
  /// as AdvanceChar and AppendToken one at a time would, but in one step.
  /// REQUIRES keep('\r') is false: the run ends within the line.
  template <class Keep>
  void TakeRunFromCurrent(Keep keep) {
    const char* line = line_.data();
    int end = LinePos;  // index of the character after the current one
    // The line ends in its CR, which keep refuses: no other bound is needed.
    while (keep(line[end])) ++end;
    TakeRunTo(end);
  }
  /// Passes in place the blanks of the current line from index from on, up
  /// to the next other character or the line's CR, which stays ahead.
  void PassBlanksInLine(int from);
  /// Reads the word that the current character begins, in the current line,
  /// as ReadCurrentToken reads it.
  void ReadWordFromLine();
  /// TakeRunFromCurrent for the text of a comment: to the next CR or closing
  /// character, eight characters at a time.
  void TakeCommentRunFromCurrent(char closing);
  /// Appends the characters from the current one to the one before end and
  /// makes the last of them current. REQUIRES LinePos <= end < lineLength_.
  void TakeRunTo(int end) {
    const char* line = line_.data();
    AppendTokenRun(line + LinePos - 1, static_cast<std::size_t>(end - LinePos + 1));
    if (end == LinePos) return;
    LinePos = end;
    CurrentChar = line[end - 1];
    LookaheadChar = line[end];  // the CR at the latest
  }
  void StartSkipping();
  // File reading: only the top file is read, through one shared buffer.
  bool AtEndOfFile();
  bool FillBuffer();
  void CloseFrameFile(FileFrame& frame, bool checkResult);
  void SeekCurrent(std::uint64_t offset);
  bool TryOpen(FileFrame& frame, const std::string& name, int& dosError, bool readFirstBlock);

  ProgressLine progress_;
  // Every include file is looked for by name in a few directories; keeping
  // their listings spares reading a large directory once per include. The
  // run shares the source queue's, so that each directory is listed once.
  mutable HostPathResolver ownPaths_;
  HostPathResolver* paths_ = &ownPaths_;
  // For each first letter (upper-cased), bit n set when a keyword of n
  // characters (31 for 31 and more) begins with it: most identifiers are
  // told from keywords without hashing them.
  std::uint32_t keywordShapes_[256] = {};
  // The code of each one-character keyword (most are punctuation), -1 for none.
  std::int16_t oneCharKeywords_[256];
  bool MayBeKeyword(std::string_view word) const;
  void ClearKeywordShortcuts();
  // The keywords of up to 16 characters again, upper-cased and packed into
  // two words each, in an open-addressed table: a word is told by two
  // comparisons instead of a walk along a chain of texts. (KeywordTable
  // stays the table the messages take keyword texts from.)
  struct PackedKeyword {
    std::uint64_t Low = 0, High = 0;  // characters 1-8 and 9-16, upper-cased
    std::uint8_t Length = 0;          // 0: a free slot
    std::uint8_t Code = 0;
  };
  static constexpr std::size_t kPackedSlots = 256;
  static constexpr std::size_t kMaxPacked = 16;
  PackedKeyword packedKeywords_[kPackedSlots];
  std::size_t packedCount_ = 0;
  bool longKeywords_ = false;   // a keyword of more than kMaxPacked characters was added
  bool packedTooFew_ = false;   // more keywords than the table holds: the dictionary answers
  static std::size_t PackedSlotOf(std::uint64_t low, std::uint64_t high, std::size_t length);
  static void PackWord(std::string_view word, std::uint64_t& low, std::uint64_t& high);
  /// The code of a keyword, or TokIdentifier.
  std::uint8_t KeywordCode(std::string_view word) const;
  /// The code of the packed keyword of length characters, or TokIdentifier.
  std::uint8_t PackedCode(std::uint64_t low, std::uint64_t high, std::size_t length) const;
  std::vector<std::unique_ptr<FileFrame>> frames_;  // slot k-1 holds depth k
  // The current line: in the read buffer, or in lineCopy_ when it did not
  // lie there whole with its CR, or needed its tabs expanded.
  std::string_view line_;
  int lineLength_ = 0;           // line_.size(), cached; 0 while a line too long is reported
  std::string lineCopy_;
  std::uint64_t lineStart_ = 0;  // file offset of the current line
  std::vector<char> buffer_;     // read buffer of the top file (each open file has its own)
  std::size_t bufferPos_ = 0;
  std::size_t bufferLength_ = 0;
  std::uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  bool fileEnded_ = false;          // a Ctrl-Z or the physical end was reached
  // What the open of the top file read into buffer_ for its first FillBuffer.
  static constexpr std::ptrdiff_t kNothingRead = -1;
  static constexpr std::ptrdiff_t kReadFailed = -2;
  std::ptrdiff_t prefetched_ = kNothingRead;
  std::string rawLine_;             // a line before tab expansion
  std::string directiveArg_;
  int maxOpenFiles_ = 0;
  int openFileCount_ = 0;
};

}  // namespace unitdocs
