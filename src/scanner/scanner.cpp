#include "scanner/scanner.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <bit>
#include <cstdint>
#include <iostream>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/host_env.h"
#include "util/settings.h"
#include "util/strings.h"

namespace unitdocs {

namespace {

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cast keeps characters from 128 up out of the blanks where char is signed and they would be
// negative.
inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// What a token that starts with a character can be, so that one look-up
// picks its reader.
enum CharKind : std::uint8_t {
  KindSingle,     // a symbol of its own
  KindLineEnd,    // the CR that ends every line
  KindBlank,      // blanks and control characters
  KindParen,      // "(": "(*", "(." or itself
  KindPairStart,  // ":", "<", ">", ".": maybe the first of two
  KindWord,
  KindBrace,      // "{"
  KindString,     // "'" or "#"
  KindNumber,     // "$" or a digit
};

// Built at compile time. The CR is tested before the other control characters, since it would
// otherwise fall under KindBlank and be swallowed by a run of blanks.
constexpr auto kCharKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    std::uint8_t kind = KindSingle;
    if (ch == '\r') kind = KindLineEnd;
    else if (c <= 32) kind = KindBlank;
    else if (ch == '(') kind = KindParen;
    else if (ch == ':' || ch == '<' || ch == '>' || ch == '.') kind = KindPairStart;
    else if (IsWordStart(ch)) kind = KindWord;
    else if (ch == '{') kind = KindBrace;
    else if (ch == '\'' || ch == '#') kind = KindString;
    else if (ch == '$' || (ch >= '0' && ch <= '9')) kind = KindNumber;
    kinds[c] = kind;
  }
  return kinds;
}();

}  // namespace

inline void Scanner::PassBlanksInLine(int from) {
  const char* line = line_.data();
  while (IsBlankOrControl(line[from]) && line[from] != '\r') ++from;
  LinePos = from;
  CurrentChar = line[from - 1];
  LookaheadChar = line[from];
}

inline void Scanner::ReadWordFromLine() {
  TokenText.clear();
  TokenClass = ClassWord;
  const int start = LinePos - 1;
  TakeRunFromCurrent(IsWordChar);
  SetLineWordCode(start);
}

Scanner::Scanner() : Scanner(std::cout, StdoutIsTerminal()) {}

Scanner::Scanner(std::ostream& console, bool terminal)
    : TickCounter(BiosTickCount), CoprocessorProbe(HostHasCoprocessor), progress_(console, terminal) {
  TokenText.reserve(MaxTokenLength + 1);
  lineCopy_.reserve(260);
  rawLine_.reserve(260);
  directiveArg_.reserve(260);
  frames_.resize(MaxFileDepth);
  ClearKeywordShortcuts();
}

Scanner::~Scanner() {
  for (auto& frame : frames_)
    if (frame && frame->IsOpen && frame->Handle >= 0) CloseFrameFile(*frame, false);
}

// Can be called again for another run: files left open are closed, and the keyword tables are
// rebuilt from nothing, so words of a higher level do not linger.
void Scanner::InitScanner(int level, const RunSettings& settings) {
  LanguageLevel = level;
  for (auto& frame : frames_)
    if (frame && frame->IsOpen) CloseFrameFile(*frame, false);
  FileDepth = 0;
  InComment = false;
  ShowErrorLocation = false;
  if (!TickCounter) TickCounter = BiosTickCount;
  ExpandTabs = settings.ExpandTabs;
  TabSize = settings.TabSize;
  CommandLineSymbols = settings.CommandLineSymbols;

  DictCheck(DictCreate(KeywordTable, KeywordBuckets, false, 1), Console());
  ClearKeywordShortcuts();
  // The order of registration decides which text an expected-token message
  // shows for a code that several texts share.
  static constexpr struct {
    const char* Text;
    std::uint8_t Code;
  } kKeywords[] = {
      {"PROGRAM", TokProgram},     {"UNIT", TokUnit},
      {"PROCEDURE", TokProcedure}, {"FUNCTION", TokFunction},
      {"VAR", TokVar},             {"TYPE", TokType},
      {"LABEL", TokLabel},         {"CONST", TokConst},
      {"EXTERNAL", TokExternal},   {"FORWARD", TokForward},
      {"INLINE", TokInline},       {"INTERRUPT", TokInterrupt},
      {"INTERFACE", TokInterface}, {"IMPLEMENTATION", TokImplementation},
      {"USES", TokUses},           {"BEGIN", TokBegin},
      {"END", TokEnd},             {"CASE", TokCase},
      {"OF", TokOf},               {"ABSOLUTE", TokAbsolute},
      {"PACKED", TokPacked},       {"WITH", TokWith},
      {"RECORD", TokRecord},       {"STRING", TokString},
      {"FILE", TokFile},           {"ARRAY", TokArray},
      {"SET", TokSet},             {"NIL", TokNil},
      {"DO", TokDo},               {"DOWNTO", TokDownTo},
      {"TO", TokDownTo},           {"ELSE", TokElse},
      {"FOR", TokFor},             {"GOTO", TokGoto},
      {"IF", TokIf},               {"REPEAT", TokRepeat},
      {"THEN", TokThen},           {"UNTIL", TokUntil},
      {"WHILE", TokWhile},         {"(", TokLeftParen},
      {")", TokRightParen},        {"(.", TokLeftBracket},
      {".)", TokRightBracket},     {"[", TokLeftBracket},
      {"]", TokRightBracket},      {",", TokComma},
      {":", TokColon},             {";", TokSemicolon},
      {"=", TokEqual},             {"^", TokCaret},
      {".", TokPeriod},            {":=", TokAssign},
      {"..", TokRange},            {"+", TokAddOp},
      {"-", TokAddOp},             {"<", TokRelOp},
      {">", TokRelOp},             {"<>", TokRelOp},
      {"<=", TokRelOp},            {">=", TokRelOp},
      {"IN", TokIn},               {"*", TokMulOp},
      {"/", TokMulOp},             {"AND", TokMulWord},
      {"DIV", TokMulWord},         {"MOD", TokMulWord},
      {"SHL", TokMulWord},         {"SHR", TokMulWord},
      {"OR", TokAddWord},          {"XOR", TokAddWord},
      {"@", TokAt},                {"NOT", TokNot},
  };
  for (const auto& k : kKeywords) AddKeyword(k.Text, k.Code);
  // Words of a later level are left out below it and come back as TokIdentifier, so older sources
  // can still use them as names.
  if (level >= Level55) {
    AddKeyword("OBJECT", TokObject);
    AddKeyword("CONSTRUCTOR", TokConstructor);
    AddKeyword("DESTRUCTOR", TokDestructor);
    AddKeyword("VIRTUAL", TokVirtual);
  }
  if (level >= Level60) {
    AddKeyword("ASSEMBLER", TokAssembler);
    AddKeyword("FAR", TokFar);
    AddKeyword("NEAR", TokNear);
    AddKeyword("ASM", TokAsm);
    AddKeyword("PRIVATE", TokPrivate);
  }
  if (IsWindowsLevel(level) || level == LevelDpmi70) {
    AddKeyword("LIBRARY", TokLibrary);
    AddKeyword("EXPORTS", TokExports);
    AddKeyword("NAME", TokName);
    AddKeyword("INDEX", TokIndex);
    AddKeyword("EXPORT", TokExport);
    AddKeyword("RESIDENT", TokResident);
  }
  if (IsVersion70Level(level)) {
    AddKeyword("INHERITED", TokInherited);
    AddKeyword("PUBLIC", TokPublic);
  }

  for (const std::string& text : settings.CommandLineSwitches) ApplySwitches(CompilerSwitches, level, text);
  // Taken after the last switch text is applied, so that it holds the combined result.
  CommandLineSwitchState = CompilerSwitches;
  SetIncludeDirs(settings.IncludeDirArgs);
}

// Upper-casing comes before the duplicate test, so "a;;B" followed by "A;c" gives A, B, C. An
// empty item has end equal to start and is passed over.
void Scanner::SetIncludeDirs(const std::vector<std::string>& lists) {
  IncludeDirs.clear();
  std::unordered_set<std::string> seen;
  for (std::string_view list : lists) {
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = std::min(list.find(';', start), list.size());
      if (end > start) {
        std::string dir = UpperText(list.substr(start, end - start));
        if (seen.insert(dir).second) IncludeDirs.push_back(std::move(dir));
      }
      // Steps past the separator. After the last item this is size + 1, which ends the loop even
      // for an empty list.
      start = end + 1;
    }
  }
}

void Scanner::DoneScanner() {
  for (auto& frame : frames_) {
    if (frame && frame->IsOpen) CloseFrameFile(*frame, false);
    frame.reset();
  }
  FileDepth = 0;
  SourceName.clear();
  line_ = {};
  lineLength_ = 0;
  DictFree(KeywordTable);
  ClearKeywordShortcuts();
}

// Must go together with each reset of KeywordTable, or words of the old table would still be
// recognized. The marks for "none" are -1 for one-character keywords, as 0 is a possible code, and
// Length 0 for packed slots.
void Scanner::ClearKeywordShortcuts() {
  std::fill(std::begin(keywordShapes_), std::end(keywordShapes_), 0u);
  std::fill(std::begin(oneCharKeywords_), std::end(oneCharKeywords_), static_cast<std::int16_t>(-1));
  std::fill(std::begin(packedKeywords_), std::end(packedKeywords_), PackedKeyword{});
  packedCount_ = 0;
  longKeywords_ = false;
  packedTooFew_ = false;
}

namespace {

// Up to eight characters from at, the first in the lowest byte, the rest of
// the word zero: loaded as two overlapping pieces, whose common bytes agree.
std::uint64_t PackPiece(const char* at, std::size_t n) {
  if (n == 0) return 0;
  if (n < 2) return static_cast<unsigned char>(at[0]);
  if (n < 4) {
    std::uint16_t first, last;
    std::memcpy(&first, at, 2);
    std::memcpy(&last, at + n - 2, 2);
    return std::uint64_t{first} | std::uint64_t{last} << (8 * (n - 2));
  }
  if (n < 8) {
    std::uint32_t first, last;
    std::memcpy(&first, at, 4);
    std::memcpy(&last, at + n - 4, 4);
    return std::uint64_t{first} | std::uint64_t{last} << (8 * (n - 4));
  }
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// AsciiUpper of each byte of an ASCII word: a byte's high bit is set in
// fromA when it is 'a' or above, in pastZ when it is above 'z'; no sum
// carries into the next byte.
std::uint64_t AsciiUpperWord(std::uint64_t word) {
  constexpr std::uint64_t kEach = 0x0101010101010101ull;
  const std::uint64_t fromA = word + kEach * (0x80 - 'a');
  const std::uint64_t pastZ = word + kEach * (0x80 - 'z' - 1);
  return word - ((fromA & ~pastZ & kEach * 0x80) >> 2);
}

}  // namespace

// Packs a word so that words differing only in ASCII case give the same pair. Takes at most 16
// characters: a 17th would need a shift by 64 bits, which is undefined, so callers compare with
// kMaxPacked first.
void Scanner::PackWord(std::string_view word, std::uint64_t& low, std::uint64_t& high) {
  const std::size_t n = word.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (n <= 16) {
      low = PackPiece(word.data(), n < 8 ? n : 8);
      high = n > 8 ? PackPiece(word.data() + 8, n - 8) : 0;
      if (((low | high) & 0x8080808080808080ull) == 0) {
        low = AsciiUpperWord(low);
        high = AsciiUpperWord(high);
        return;
      }
    }
  }
  // Byte by byte for big-endian hosts and for words with characters above 127. The layout must
  // match the fast path, because a keyword may be stored by one and looked up by the other.
  low = 0;
  high = 0;
  for (std::size_t i = 0; i < n && i < 8; ++i)
    low |= std::uint64_t{static_cast<unsigned char>(AsciiUpper(word[i]))} << (8 * i);
  for (std::size_t i = 8; i < n; ++i)
    high |= std::uint64_t{static_cast<unsigned char>(AsciiUpper(word[i]))} << (8 * (i - 8));
}

// The length takes part because trailing zero bytes look like padding in the packed words. The
// shift leaves the top 8 bits, 0 to 255, which just covers the 256 slots; a larger table needs a
// smaller shift, and the mask needs a power of two.
std::size_t Scanner::PackedSlotOf(std::uint64_t low, std::uint64_t high, std::size_t length) {
  std::uint64_t h = (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full) ^ length;
  h ^= h >> 29;
  return static_cast<std::size_t>((h * 0x94D049BB133111EBull) >> 56) & (kPackedSlots - 1);
}

std::uint8_t Scanner::KeywordCode(std::string_view word) const {
  if (word.size() > kMaxPacked || packedTooFew_) {
    std::uint32_t value = 0;
    return (longKeywords_ || packedTooFew_) && DictLookup(KeywordTable, word, value)
               ? static_cast<std::uint8_t>(value)
               : static_cast<std::uint8_t>(TokIdentifier);
  }
  std::uint64_t low, high;
  PackWord(word, low, high);
  return PackedCode(low, high, word.size());
}

std::uint8_t Scanner::PackedCode(std::uint64_t low, std::uint64_t high, std::size_t length) const {
  for (std::size_t slot = PackedSlotOf(low, high, length);; slot = (slot + 1) & (kPackedSlots - 1)) {
    const PackedKeyword& k = packedKeywords_[slot];
    if (k.Length == 0) return TokIdentifier;
    if (k.Length == length && k.Low == low && k.High == high) return k.Code;
  }
}

// False is certain, true only means that a full look-up is needed. With the built-in words, V has
// bits 3 (VAR) and, from Level55 on, 7 (VIRTUAL), so "Value" with 5 characters is turned away
// here.
bool Scanner::MayBeKeyword(std::string_view word) const {
  if (word.empty()) return true;
  const std::size_t length = word.size() < 31 ? word.size() : 31;
  return (keywordShapes_[static_cast<unsigned char>(AsciiUpper(word[0]))] >> length) & 1u;
}

// Keeps the dictionary and the shortcuts in agreement. A keyword missing from keywordShapes_ or
// oneCharKeywords_ would be read as an identifier, even though KeywordTable holds it.
void Scanner::AddKeyword(std::string_view text, int code) {
  if (DictAdd(KeywordTable, text, static_cast<std::uint32_t>(code)) != DictDone) SystemError(203);
  if (!text.empty()) {
    const std::size_t length = text.size() < 31 ? text.size() : 31;
    keywordShapes_[static_cast<unsigned char>(AsciiUpper(text[0]))] |= 1u << length;
    // The table keeps one byte of the value, and a later entry wins.
    if (text.size() == 1) oneCharKeywords_[static_cast<unsigned char>(AsciiUpper(text[0]))] = code & 0xFF;
  }
  if (text.size() > kMaxPacked) {
    longKeywords_ = true;
    return;
  }
  if (text.empty()) return;  // never looked up: a word token has a character
  std::uint64_t low, high;
  PackWord(text, low, high);
  for (std::size_t slot = PackedSlotOf(low, high, text.size());; slot = (slot + 1) & (kPackedSlots - 1)) {
    PackedKeyword& k = packedKeywords_[slot];
    if (k.Length == text.size() && k.Low == low && k.High == high) {
      k.Code = static_cast<std::uint8_t>(code & 0xFF);  // a later entry wins
      return;
    }
    if (k.Length == 0) {
      // Three quarters full at most, so that every search meets a free slot.
      if (++packedCount_ > kPackedSlots * 3 / 4) {
        packedTooFew_ = true;
        return;
      }
      k = PackedKeyword{low, high, static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(code & 0xFF)};
      return;
    }
  }
}

void Scanner::ExpectToken(int code) {
  if (TokenCode != code) ExpectedError(code);
}

void Scanner::NextToken() {
  TokenColumn = LinePos;
  AdvanceChar();
  ReadCurrentToken();
}

void Scanner::ReadCurrentToken() {
  TokenText.clear();
  if (InComment) {
    CommentIsDirective = false;
    ReadComment();
  } else if (ScanActive) {
    const char c = CurrentChar;
    const char next = LookaheadChar;
    bool pair = false;
    int wordStart = -1;  // where a word token begins in the line
    switch (kCharKinds[static_cast<unsigned char>(c)]) {
      case KindLineEnd:
        TokenText.assign("\r\n");
        TokenClass = ClassSpace;
        break;
      case KindBlank:
        TokenClass = ClassSpace;
        TakeRunFromCurrent([](char x) { return IsBlankOrControl(x) && x != '\r'; });
        break;
      case KindParen:
        if (next == '*') {
          ReadCommentStart(true);
          break;
        }
        pair = next == '.';
        [[fallthrough]];
      case KindPairStart:
        pair = pair || (c == ':' && next == '=') || (c == '<' && (next == '>' || next == '=')) ||
               (c == '>' && next == '=') || (c == '.' && (next == '.' || next == ')'));
        TokenClass = ClassWord;
        AppendToken(c);
        if (pair) {
          AppendToken(next);
          AdvanceChar();
        }
        break;
      case KindWord:
        TokenClass = ClassWord;
        wordStart = LinePos - 1;
        TakeRunFromCurrent(IsWordChar);
        break;
      case KindBrace: ReadCommentStart(false); break;
      case KindString: ReadString(); break;
      case KindNumber: ReadNumber(); break;
      default:
        TokenClass = ClassWord;
        AppendToken(c);
        break;
    }
    if (wordStart >= 0) {
      SetLineWordCode(wordStart);
      return;
    }
  } else {
    ReadSkippedText();
  }

  if (ScanActive && TokenClass == ClassWord)
    SetWordCode();
  else
    TokenCode = TokNone;
}

void Scanner::SetWordCode() {
  if (TokenText.size() == 1) {
    const std::int16_t code = oneCharKeywords_[static_cast<unsigned char>(AsciiUpper(TokenText[0]))];
    TokenCode = static_cast<std::uint8_t>(code >= 0 ? code : static_cast<std::int16_t>(TokIdentifier));
  } else {
    TokenCode = MayBeKeyword(TokenText) ? KeywordCode(TokenText) : static_cast<std::uint8_t>(TokIdentifier);
  }
}

void Scanner::SetLineWordCode(int start) {
  const std::size_t n = TokenText.size();
  if (n == 1) {
    SetWordCode();
    return;
  }
  if (!MayBeKeyword(TokenText)) {
    TokenCode = TokIdentifier;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (n <= kMaxPacked && !packedTooFew_ && lineLength_ >= 8) {
      // The word is letters, digits and "_", all ASCII: each half is loaded
      // as eight bytes of the line and cut to its length, as PackWord packs
      // it. Near the line's end the eight bytes that end the line are
      // loaded, and shifted down to the half's first character.
      const char* line = line_.data();
      const auto half = [line, this](int at, std::size_t count) {
        std::uint64_t word;
        const int room = lineLength_ - at;
        if (room >= 8) {
          std::memcpy(&word, line + at, 8);
        } else {
          std::memcpy(&word, line + lineLength_ - 8, 8);
          word >>= 8 * (8 - room);
        }
        return count < 8 ? word & ((std::uint64_t{1} << (8 * count)) - 1) : word;
      };
      const std::uint64_t low = half(start, n < 8 ? n : 8);
      const std::uint64_t high = n > 8 ? half(start + 8, n - 8) : 0;
      TokenCode = PackedCode(AsciiUpperWord(low), AsciiUpperWord(high), n);
      return;
    }
  }
  TokenCode = KeywordCode(TokenText);
}

void Scanner::NextTokenPastBlanks(bool passLineEnds) {
  // A line end is passed too when passLineEnds, as NextToken leaves it: the
  // CR current.
  const auto wanted = [this, passLineEnds] {
    if (!ScanActive) return false;
    if (TokenClass != ClassSpace) return true;
    return !passLineEnds && TokenText.size() == 2 && TokenText[0] == '\r';
  };
  for (;;) {
    if (ScanActive && !InComment && LinePos > 0 && LinePos == lineLength_) {
      // The current character is the CR that ends the line: the next token
      // begins the next line, or the rest of the line that included a file
      // just read.
      TokenColumn = LinePos;
      AdvanceChar();
      if (ScanActive && !InComment && kCharKinds[static_cast<unsigned char>(CurrentChar)] == KindBlank) {
        // The blanks that indent it, passed in place as below.
        PassBlanksInLine(LinePos);
        continue;
      }
      if (ScanActive && !InComment) {
        // An empty line is passed as the line end it is; a word that begins
        // the line is read here as ReadCurrentToken reads it.
        const std::uint8_t kind = kCharKinds[static_cast<unsigned char>(CurrentChar)];
        if (kind == KindLineEnd && passLineEnds) continue;
        if (kind == KindWord) {
          ReadWordFromLine();
          return;
        }
      }
      ReadCurrentToken();
      if (wanted()) return;
      continue;
    }
    if (ScanActive && !InComment && LinePos > 0 && LinePos < lineLength_) {
      // The next characters lie in the current line, in included text.
      const char* line = line_.data();
      std::uint8_t kind = kCharKinds[static_cast<unsigned char>(line[LinePos])];
      if (kind == KindBlank) {
        // Blanks: what NextToken would read next as a token of their own,
        // which nobody looks at. They are passed in place; the line ends in
        // its CR, so no other bound is needed, and the CR stays ahead.
        PassBlanksInLine(LinePos + 1);
        kind = kCharKinds[static_cast<unsigned char>(line[LinePos])];
      }
      // The commonest tokens, read here as NextToken reads them: a line
      // end, a symbol of one character and a word.
      if (kind == KindLineEnd || kind == KindSingle || kind == KindWord) {
        TokenColumn = LinePos;
        const char c = line[LinePos];
        ++LinePos;
        CurrentChar = c;
        LookaheadChar = LinePos < lineLength_ ? line[LinePos] : ' ';
        if (kind == KindLineEnd && passLineEnds) continue;
        if (kind == KindWord) {
          ReadWordFromLine();
          return;
        }
        TokenText.clear();
        if (kind == KindLineEnd) {
          TokenText.push_back('\r');
          TokenText.push_back('\n');
          TokenClass = ClassSpace;
          TokenCode = TokNone;
          return;
        }
        // A symbol of its own: never a letter.
        TokenClass = ClassWord;
        TokenText.push_back(c);
        const std::int16_t code = oneCharKeywords_[static_cast<unsigned char>(c)];
        TokenCode = static_cast<std::uint8_t>(code >= 0 ? code : static_cast<std::int16_t>(TokIdentifier));
        return;
      }
    }
    NextToken();
    if (wanted()) return;
  }
}

int Scanner::ReadNumber() {
  TokenClass = ClassLiteral;
  const bool hex = CurrentChar == '$';
  // The digits after the first character, and a hexadecimal number's letters
  // or a decimal one's "E", go on the number whatever stands before them:
  // they are taken in one run, and only what may end it is looked at below.
  const int first = LinePos;
  if (LinePos < lineLength_) {
    if (hex)
      TakeRunFromCurrent([](char c) { return IsDigit(c) || (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F'); });
    else
      TakeRunFromCurrent([](char c) { return IsDigit(c) || c == 'E' || c == 'e'; });
  } else {
    AppendToken(CurrentChar);
  }
  int count = LinePos - first + 1;
  for (;;) {
    const char next = AsciiUpper(LookaheadChar);
    bool goesOn;
    if (IsDigit(next) || next == 'E') {
      goesOn = true;
    } else if (next == 'A' || next == 'B' || next == 'C' || next == 'D' || next == 'F') {
      goesOn = hex;
    } else if (next == '.') {
      if (hex) {
        goesOn = false;
      } else {
        // The character after the point: "1..5" is a range, "1.)" a bracket.
        char afterPoint = LinePos + 1 < lineLength_ ? line_[LinePos + 1] : ' ';
        goesOn = afterPoint != '.' && afterPoint != ')';
      }
    } else if (next == '+' || next == '-') {
      goesOn = !hex && AsciiUpper(CurrentChar) == 'E';
    } else {
      goesOn = false;
    }
    if (!goesOn) return count;
    AdvanceChar();
    AppendToken(CurrentChar);
    ++count;
  }
}

// Joins adjacent quoted parts, "^" characters and "#" numbers into one literal. inQuote tells
// whether the current character is inside quotes. Each part outside them leaves its last character
// current for the tail of the loop, which appends it and decides from the lookahead whether
// another part follows.
void Scanner::ReadString() {
  TokenClass = ClassLiteral;
  bool inQuote = false;
  if (CurrentChar == '\'') {
    AppendToken('\'');
    AdvanceChar();
    inQuote = true;
  }
  for (;;) {
    const char c = CurrentChar;
    if (inQuote) {
      if (c == '\'') {
        // A doubled quote stands for one quote within the text, so both are kept and the string
        // stays open: 'it''s' is a single token.
        if (LookaheadChar == '\'') {
          AppendToken('\'');
          AppendToken('\'');
          AdvanceChar();
          AdvanceChar();
        } else if (LookaheadChar == '^' || LookaheadChar == '#') {
          AppendToken('\'');
          AdvanceChar();
          inQuote = false;
        } else {
          AppendToken('\'');
          return;
        }
      } else {
        // A CR too: an unterminated quote goes on on the next line.
        AppendToken(c);
        AdvanceChar();
      }
      continue;
    }
    if (c == '\'') {
      AppendToken(c);
      AdvanceChar();
      inQuote = true;
      continue;
    }
    if (c == '^') {
      AppendToken(c);
      AdvanceChar();
    } else if (c == '#') {
      AppendToken(c);
      AdvanceChar();
      // The number's last character is appended by the tail below.
      std::size_t before = TokenText.size();
      int count = ReadNumber();
      TokenClass = ClassLiteral;
      // In 'a'#13, before is 4 and count 2; ReadNumber has appended "13", so the "3" is removed
      // and the tail puts it back. When the number ran past the maximum length, its last character
      // was never stored and there is nothing to remove.
      if (before + static_cast<std::size_t>(count) <= MaxTokenLength) TokenText.pop_back();
    } else {
      // A double quote after an element ends the string and belongs to no token.
      return;
    }
    const char next = LookaheadChar;
    const bool ending = next != '\'' && next != '"' && next != '^' && next != '#';
    AppendToken(CurrentChar);
    if (ending) return;
    AdvanceChar();
  }
}

void Scanner::ReadCommentStart(bool parenStar) {
  InComment = true;
  CommentIsDirective = false;
  CommentParenStar = parenStar;
  AppendToken(CurrentChar);
  if (parenStar) {
    AdvanceChar();
    AppendToken('*');
  }
  // Moves past the opening before looking for the end, so the star of "(*)" cannot also serve as
  // the closing one.
  AdvanceChar();
  if (CurrentChar == '$') CommentIsDirective = true;
  ReadComment();
}

// Takes one piece of a comment, up to its end or the end of the line, starting with the current
// character. InComment stays true after a line end, which makes the next NextToken come straight
// back here.
void Scanner::ReadComment() {
  TokenClass = CommentIsDirective ? ClassDirective : ClassComment;
  // Only a CR and the closing character can end the piece: the text before
  // the next of them is taken in one step.
  const char closing = CommentParenStar ? '*' : '}';
  for (;;) {
    if (CurrentChar != '\r' && CurrentChar != closing) {
      TakeCommentRunFromCurrent(closing);
      // The run stops one short of the CR or closing character; this step makes that character
      // current for the tests below.
      AdvanceChar();
      continue;
    }
    char c = CurrentChar;
    bool done = false;
    if (c == '\r') {
      done = true;
      AppendToken('\r');
      c = '\n';
      // In an excluded section a comment does not carry over to the next line.
      if (!ScanActive) InComment = false;
    } else if (!CommentParenStar && c == '}') {
      done = true;
      // For "(*" comments, a star without ")" after it matches no branch here and is appended like
      // other text.
      InComment = false;
    } else if (CommentParenStar && c == '*' && LookaheadChar == ')') {
      done = true;
      InComment = false;
      AppendToken('*');
      AdvanceChar();
      c = CurrentChar;
    }
    AppendToken(c);
    if (done) break;
    AdvanceChar();
  }
  // InComment is already settled when either handler runs. Directives are handled in excluded
  // sections as well, since one of them may have to end the section; the hook is not called there.
  if (CommentIsDirective)
    HandleDirective();
  else if (ScanActive && CommentHook)
    CommentHook();
}

void Scanner::TakeCommentRunFromCurrent(char closing) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto hasByte = [](std::uint64_t word, unsigned char b) {
    const std::uint64_t x = word ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  const char* line = line_.data();
  int end = LinePos;  // index of the character after the current one
#if defined(__SSE2__)
  // Sixteen characters at a time where the host compares them at once.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i close = _mm_set1_epi8(closing);
  while (end + 16 <= lineLength_) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + end));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, close)));
    if (found != 0) {
      TakeRunTo(end + std::countr_zero(static_cast<unsigned>(found)));
      return;
    }
    end += 16;
  }
#endif
  while (end + 8 <= lineLength_) {
    std::uint64_t word;
    std::memcpy(&word, line + end, 8);
    if (hasByte(word, '\r') || hasByte(word, static_cast<unsigned char>(closing))) break;
    end += 8;
  }
  // The line ends in its CR: no other bound is needed.
  while (line[end] != '\r' && line[end] != closing) ++end;
  TakeRunTo(end);
}

// Outside active text, only comments and line ends matter, as directives can be found in the
// former. The rest is passed over in runs classed as comment.
void Scanner::ReadSkippedText() {
  const char c = CurrentChar;
  if (c == '(' && LookaheadChar == '*') {
    ReadCommentStart(true);
  } else if (c == '{') {
    ReadCommentStart(false);
  } else if (c == '\r') {
    TokenText.assign("\r\n");
    TokenClass = ClassSpace;
  } else {
    TokenClass = ClassComment;
    // Stops at every "(", whether or not a star follows. One without a star then starts the next
    // run, so "a(b" gives the pieces "a" and "(b".
    TakeRunFromCurrent([](char x) { return x != '\r' && x != '(' && x != '{'; });
  }
}

}  // namespace unitdocs
