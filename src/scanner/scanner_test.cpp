/*
 * Feeds short Pascal texts to the scanner and compares the tokens it delivers, as class, code and
 * text, with lists written out by hand or with a second way of getting the same answer. Each case
 * gets a fresh scanner, because defined symbols, added keywords and open files stay in it from one
 * token to the next. Some tests collect a whole text through ScanText; others call OpenSourceText
 * and then NextToken themselves to look at the scanner's state between tokens. Reading past the
 * end of the source raises RunEnd, which is how the open-ended read loops finish.
 */
#include "scanner/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scanner/scanner_test_support.h"

namespace unitdocs {
namespace {

using testing_support::Significant;
using testing_support::TestScanner;
using testing_support::Token;
using Tokens = std::vector<Token>;

// Only words carry a code, so this helper takes one and those below it fix theirs at 0, the value
// of TokNone. A literal or comment that came back with a keyword's code would therefore fail the
// comparison.
Token Word(int code, std::string text) { return {ClassWord, code, std::move(text)}; }
Token Lit(std::string text) { return {ClassLiteral, 0, std::move(text)}; }
Token Comment(std::string text) { return {ClassComment, 0, std::move(text)}; }
Token Directive(std::string text) { return {ClassDirective, 0, std::move(text)}; }
Token Space(std::string text) { return {ClassSpace, 0, std::move(text)}; }
// The token text holds CR and LF, although the scanner keeps a line with only its CR.
const Token kLineEnd{ClassSpace, 0, "\r\n"};

// The number cases settle where a literal ends. In "1..5" and "1.)" the period belongs to the
// symbol that follows, while "1.5" and "1." keep it. In "1E+5" the sign is part of the exponent,
// but in "$1E+5" the E is a hexadecimal digit, so the literal stops at "$1E" and "+" and "5"
// follow. Nothing checks that a number makes sense: "1.2.3" and "1e5e5" are each one literal.
TEST(Tokens, NumbersSymbolsAndWords) {
  struct Case {
    const char* Source;
    Tokens Expected;
  } cases[] = {
      {"end.", {Word(TokEnd, "end"), Word(TokPeriod, ".")}},
      {"1..5", {Lit("1"), Word(TokRange, ".."), Lit("5")}},
      {"1.5", {Lit("1.5")}},
      {"1.)", {Lit("1"), Word(TokRightBracket, ".)")}},
      {"$1E+5", {Lit("$1E"), Word(TokAddOp, "+"), Lit("5")}},
      {"1E+5", {Lit("1E+5")}},
      {"2.5e-3", {Lit("2.5e-3")}},
      {"12ab", {Lit("12"), Word(TokIdentifier, "ab")}},
      {"$FFh", {Lit("$FF"), Word(TokIdentifier, "h")}},
      {"$x", {Lit("$"), Word(TokIdentifier, "x")}},
      {"$aBcDeF9g 1e5e5+3 1.2.3",
       {Lit("$aBcDeF9"), Word(TokIdentifier, "g"), Lit("1e5e5"), Word(TokAddOp, "+"), Lit("3"), Lit("1.2.3")}},
      {"12E-3e+4 $12E-3", {Lit("12E-3e+4"), Lit("$12E"), Word(TokAddOp, "-"), Lit("3")}},
      {"1.\r\n$\r\n9", {Lit("1."), Lit("$"), Lit("9")}},
      {"Begin BEGIN begin", {Word(TokBegin, "Begin"), Word(TokBegin, "BEGIN"), Word(TokBegin, "begin")}},
      {"_a1 X_2", {Word(TokIdentifier, "_a1"), Word(TokIdentifier, "X_2")}},
      // Begun and ENDS share a keyword's first letter and length.
      {"Begun ENDS", {Word(TokIdentifier, "Begun"), Word(TokIdentifier, "ENDS")}},
      {"!\x82", {Word(TokIdentifier, "!"), Word(TokIdentifier, "\x82")}},
      {"a\x82" "b\x83", {Word(TokIdentifier, "a"), Word(TokIdentifier, "\x82"), Word(TokIdentifier, "b"),
                        Word(TokIdentifier, "\x83")}},
      {":= <> <= >= (. .) [ ]",
       {Word(TokAssign, ":="), Word(TokRelOp, "<>"), Word(TokRelOp, "<="), Word(TokRelOp, ">="),
        Word(TokLeftBracket, "(."), Word(TokRightBracket, ".)"), Word(TokLeftBracket, "["),
        Word(TokRightBracket, "]")}},
      {"a:b;c^@\"", {Word(TokIdentifier, "a"), Word(TokColon, ":"), Word(TokIdentifier, "b"),
                     Word(TokSemicolon, ";"), Word(TokIdentifier, "c"), Word(TokCaret, "^"),
                     Word(TokAt, "@"), Word(TokIdentifier, "\"")}},
      {"x shl 2 xor y",
       {Word(TokIdentifier, "x"), Word(TokMulWord, "shl"), Lit("2"), Word(TokAddWord, "xor"),
        Word(TokIdentifier, "y")}},
  };
  // The expected lists hold neither blanks nor line ends, since Significant leaves those tokens
  // out.
  for (const Case& c : cases) {
    TestScanner t;
    EXPECT_EQ(Significant(t.ScanText(c.Source)), c.Expected) << c.Source;
    // Equal tokens alone would not show a run that stopped on some other error after the last of
    // them.
    EXPECT_TRUE(t.EndedAtEndOfFile());
  }
}

// A run of blanks is one token, but each line end is a token of its own, so the empty line adds
// just a second line end. The last line also yields one, although the source has none after "c".
TEST(Tokens, BlanksAndLineEnds) {
  TestScanner t;
  EXPECT_EQ(t.ScanText("a  b\r\n\r\n c"),
            (Tokens{Word(1, "a"), Space("  "), Word(1, "b"), kLineEnd, kLineEnd, Space(" "), Word(1, "c"),
                    kLineEnd}));
}

// NextTokenPastBlanks gives what NextToken gives when the blanks within a
// line, excluded text and (if asked) line ends are dropped: the same tokens,
// at the same places, with the same hooks called, the same directives acted
// on and the same report at the end.
TEST(Tokens, PassingBlanksInPlaceGivesTheTokensThatFollowThem) {
  // What is compared after each token. The read position, the two characters and the line number
  // are here because a wrong position can leave the current token right and only spoil a later
  // one.
  struct Seen {
    Token Tok;
    int Column, Pos;
    std::uint32_t Line;
    bool InComment;
    char Current, Lookahead;
    bool operator==(const Seen&) const = default;
  };
  const char* texts[] = {
      "unit  A;\r\n   interface \t \r\n\r\n  const X = 1 ;  { c }  (* d *)\r\n",
      "  {$IFDEF NONE}  skipped   text\r\n  more {  } \r\n {$ELSE}  b  {$ENDIF}  c  \r\n",
      "a { comment over   \r\n   two lines }   b\x01\x02c  'x  y'   #13  $1F  \r\n",
      "x  (*$DEFINE Q*)   {$IFDEF Q}  y  {$ENDIF}\r\n\t\tz\r\n",
      // Symbols and words at either end of a line, pairs, one-letter words.
      ";a;\r\n:= .. (. .) <> <= >= (x) [y]^@\r\nb\r\n  c\r\nend. Begin OR xor q1_2 _\r\n",
      "procedure P(var A: array of Byte); far;\r\nfunction F: Integer; external 'X' index 3;\r\n",
      // Include files, resumed after the directive mid-line and at a line end.
      "a {$I X.INC}  b\r\n  {$I X.INC}\r\n  c (*$I Y.INC*) ; d\r\n",
      "(*$I X.INC\r\n   more *) e\r\n",
  };
  // The files are written in lower case and named in upper case by the directives, so opening them
  // also depends on the search accepting any letter case. x.inc ends without a line end, which
  // makes its last word meet the end of the file directly.
  testing_support::ScratchDir dir;
  dir.Write("x.inc", "  x1 ;\r\n\r\n   x2");
  dir.Write("y.inc", "{ one } y1\r\n  { two\r\n  lines }  y2  \r\n");
  RunSettings settings;
  settings.IncludeDirArgs = {dir.Path()};
  for (const char* text : texts)
  for (bool passLineEnds : {false, true}) {
    std::vector<Seen> expected, got;
    int hooks[2] = {0, 0};
    std::string reports[2];
    // Pass 0 builds the reference with NextToken, and pass 1 reads the same text with
    // NextTokenPastBlanks. Each pass needs its own scanner: the symbol Q defined in the first one
    // would otherwise still be there in the second.
    for (int pass = 0; pass < 2; ++pass) {
      TestScanner t(settings);
      Scanner& s = t.scanner;
      // The hook outlives this statement, so it copies pass but counts into the outer array, which
      // is read after both passes.
      s.CommentHook = [&hooks, pass] { ++hooks[pass]; };
      s.OpenSourceText("TEST.PAS", text);
      std::vector<Seen>& seen = pass == 0 ? expected : got;
      try {
        for (;;) {
          if (pass == 0) {
            // Drops by hand what the other method passes over: excluded text, and blanks within a
            // line. With passLineEnds false a space token "  " is dropped but "\r\n" is kept; with
            // true both go.
            do {
              s.NextToken();
            } while (!s.ScanActive || (s.TokenClass == ClassSpace && (passLineEnds || s.TokenText != "\r\n")));
          } else {
            s.NextTokenPastBlanks(passLineEnds);
          }
          seen.push_back({{s.TokenClass, s.TokenCode, s.TokenText}, s.TokenColumn, s.LinePos, s.LineNumber,
                          s.InComment, s.CurrentChar, s.LookaheadChar});
        }
      } catch (const RunEnd& end) {
        // The scanner is driven directly here, so the exit code has to be stored before
        // EndedAtEndOfFile is asked.
        t.exitCode = end.ExitCode();
      }
      EXPECT_TRUE(t.EndedAtEndOfFile());
      reports[pass] = t.console.str();
    }
    EXPECT_EQ(got, expected) << text << passLineEnds;
    EXPECT_EQ(hooks[1], hooks[0]) << text;
    EXPECT_EQ(reports[1], reports[0]) << text;  // the end of file, its line and column
    // Two empty lists would also be equal, so this makes sure that the reference pass read
    // something.
    EXPECT_GT(expected.size(), 3u);
    // y2 stands on the last line of y.inc, after a comment that runs over a line end. Finding it
    // shows that the include file was opened and read that far, not passed over alike by both
    // passes.
    if (std::string_view(text).find("Y.INC") != std::string_view::npos) {
      EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const Seen& s) { return s.Tok.Text == "y2"; }));
    }
  }
}

// The text is kept as written, with doubled quotes and "#" and "^" elements undecoded. A "^"
// continues a string constant but cannot begin one: "'a'^M^J" is one literal, while "^M^J'a'"
// gives carets and identifiers before the literal 'a'.
TEST(Tokens, StringConstantsAreOneToken) {
  struct Case {
    const char* Source;
    Tokens Expected;
  } cases[] = {
      {"'It''s'#13#10'x'^M;", {Lit("'It''s'#13#10'x'^M"), Word(TokSemicolon, ";")}},
      {"'A'#13'B'^G", {Lit("'A'#13'B'^G")}},
      {"#$0D#10 x", {Lit("#$0D#10"), Word(1, "x")}},
      {"^M^J'a'", {Word(TokCaret, "^"), Word(1, "M"), Word(TokCaret, "^"), Word(1, "J"), Lit("'a'")}},
      {"'a'^M^J", {Lit("'a'^M^J")}},
      {"''", {Lit("''")}},
      {"''''", {Lit("''''")}},
      // A double quote after an element ends the string and is no token.
      {"#13\"x", {Lit("#13"), Word(1, "x")}},
      // A "#" at the line's end takes the line end as its number.
      {"'a'#\r\nx", {Lit("'a'#\r"), Word(1, "x")}},
  };
  for (const Case& c : cases) {
    TestScanner t;
    EXPECT_EQ(Significant(t.ScanText(c.Source)), c.Expected) << c.Source;
  }
}

// The two lines are joined by a CR alone, because that is all a line keeps of its line end.
TEST(Tokens, UnterminatedStringGoesOnOnTheNextLine) {
  TestScanner t;
  EXPECT_EQ(Significant(t.ScanText("'ab\r\ncd' x")), (Tokens{Lit("'ab\rcd'"), Word(1, "x")}));
}

// Only the closing form that matches the opening one ends a comment. In "(*)*)" the opening star
// does not also serve to close, so the comment runs on to the second ")".
TEST(Tokens, CommentsDoNotNest) {
  struct Case {
    const char* Source;
    Tokens Expected;
  } cases[] = {
      {"(*)*) x", {Comment("(*)*)"), Word(1, "x")}},
      {"{ (* } x", {Comment("{ (* }"), Word(1, "x")}},
      {"(* } *) x", {Comment("(* } *)"), Word(1, "x")}},
      {"{}(**)", {Comment("{}"), Comment("(**)")}},
      {"a{b}c", {Word(1, "a"), Comment("{b}"), Word(1, "c")}},
      // Long enough to be read eight characters at a time.
      {"{0123456789abcdef} x", {Comment("{0123456789abcdef}"), Word(1, "x")}},
      {"{0123456}{01234567}", {Comment("{0123456}"), Comment("{01234567}")}},
      {"(* a*b*c 0123456789 *a *) x", {Comment("(* a*b*c 0123456789 *a *)"), Word(1, "x")}},
      {"(*0123456789abcd*) x", {Comment("(*0123456789abcd*)"), Word(1, "x")}},
      {"{0123456789 (* *) abcdef}", {Comment("{0123456789 (* *) abcdef}")}},
  };
  for (const Case& c : cases) {
    TestScanner t;
    EXPECT_EQ(Significant(t.ScanText(c.Source)), c.Expected) << c.Source;
  }
}

TEST(Tokens, CommentOverThreeLinesIsThreePieces) {
  TestScanner t;
  t.scanner.OpenSourceText("TEST.PAS", "{one\r\ntwo\r\nthree} x\r\n");
  Tokens pieces;
  std::vector<bool> inComment;
  for (int i = 0; i < 3; ++i) {
    t.scanner.NextToken();
    pieces.push_back({t.scanner.TokenClass, t.scanner.TokenCode, t.scanner.TokenText});
    inComment.push_back(t.scanner.InComment);
  }
  EXPECT_EQ(pieces, (Tokens{Comment("{one\r\n"), Comment("two\r\n"), Comment("three}")}));
  EXPECT_EQ(inComment, (std::vector<bool>{true, true, false}));
  // Pieces of every length around the eight and sixteen characters looked
  // at at once, with a "*" in them that does not close the comment.
  for (std::size_t length = 0; length <= 40; ++length) {
    TestScanner u;
    std::string text(length, 'c');
    // From length 3 on the middle index has a "c" on both sides, as with index 1 of 3, so the star
    // never touches the opening or closing characters.
    if (length > 2) text[length / 2] = '*';
    // The same text is read after "(*", from the start of a line and after "{", so the run begins
    // at different offsets and looks for both closing characters.
    u.scanner.OpenSourceText("TEST.PAS", "(*" + text + "\r\n" + text + "*) {" + text + "} x\r\n");
    u.scanner.NextToken();
    EXPECT_EQ(u.scanner.TokenText, "(*" + text + "\r\n") << length;
    u.scanner.NextToken();
    EXPECT_EQ(u.scanner.TokenText, text + "*)") << length;
    // This call takes the blank between the two comments, and the next one takes the comment.
    u.scanner.NextToken();
    u.scanner.NextToken();
    EXPECT_EQ(u.scanner.TokenText, "{" + text + "}") << length;
  }
}

// A comment over two lines calls the hook twice, once for each piece. The {d} is left out because
// Y is not defined and the text around it is excluded.
TEST(Tokens, CommentHookSeesEachActivePieceButNoDirective) {
  TestScanner t;
  std::vector<std::string> seen;
  t.scanner.CommentHook = [&] { seen.push_back(t.scanner.TokenText); };
  t.ScanText("{a\r\nb} {$DEFINE X} (*c*) {$IFDEF Y} {d} {$ENDIF}");
  EXPECT_EQ(seen, (std::vector<std::string>{"{a\r\n", "b}", "(*c*)"}));
}

// The directive has already taken effect when its token is delivered, so ScanActive is false while
// TokenText still shows the {$IFDEF X} that caused it.
TEST(Tokens, DirectiveIsOneTokenWithCodeZeroAfterItActed) {
  TestScanner t;
  t.scanner.OpenSourceText("TEST.PAS", "{$IFDEF X} a {$ENDIF}\r\n");
  t.scanner.NextToken();
  EXPECT_EQ(t.scanner.TokenClass, ClassDirective);
  EXPECT_EQ(t.scanner.TokenCode, 0);
  EXPECT_EQ(t.scanner.TokenText, "{$IFDEF X}");
  EXPECT_FALSE(t.scanner.ScanActive);
}

// Excluded text is not split into words or strings; a run ends where a comment might begin or the
// line ends. The "(" before "y" therefore starts a new run, even though no comment follows it. The
// excluded "end" has code 0, and the same word after {$ENDIF} is a keyword again.
TEST(Tokens, ExcludedTextComesAsCommentRuns) {
  TestScanner t;
  EXPECT_EQ(t.ScanText("{$IFDEF NOPE}abc 12 'x'(y(*z*)q{w}\r\nend{$ENDIF}end"),
            (Tokens{Directive("{$IFDEF NOPE}"), Comment("abc 12 'x'"), Comment("(y"), Comment("(*z*)"),
                    Comment("q"), Comment("{w}"), kLineEnd, Comment("end"), Directive("{$ENDIF}"),
                    Word(TokEnd, "end"), kLineEnd}));
}

TEST(Tokens, TokenTextIsCutAt127Characters) {
  // Only a string that goes on over a line end can be longer than a line.
  TestScanner t;
  // The whole constant has 203 characters: two quotes, 100 of each letter and the CR. The 127 kept
  // are the quote, 100 "s", the CR and 25 "t". The rest is still read, so the next token is x and
  // not the remainder of the string.
  std::string first(100, 's'), second(100, 't');
  Tokens tokens = Significant(t.ScanText("'" + first + "\r\n" + second + "' x"));
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Text, ("'" + first + "\r" + second).substr(0, 127));
  EXPECT_EQ(tokens[1], Word(1, "x"));
}

// A keyword is not simply added from some level on: "library" is one at LevelWin10 but not at
// Level70, and "inherited" is the reverse.
TEST(Tokens, KeywordsFollowTheLanguageLevel) {
  struct Case {
    int Level;
    const char* Word;
    int Code;
  } cases[] = {
      {Level40, "object", TokIdentifier}, {Level55, "object", TokObject},
      {Level55, "asm", TokIdentifier},    {Level60, "asm", TokAsm},
      {Level70, "library", TokIdentifier}, {LevelWin10, "library", TokLibrary},
      {LevelWin10, "inherited", TokIdentifier}, {Level70, "inherited", TokInherited},
      {LevelDpmi70, "public", TokPublic}, {LevelDpmi70, "resident", TokResident},
  };
  for (const Case& c : cases) {
    // The scanner is built directly because the level is given to InitScanner. Just one token is
    // read, so the end of the file is not reached and no RunEnd has to be caught.
    std::ostringstream console;
    Scanner s(console, false);
    s.InitScanner(c.Level, RunSettings{});
    s.OpenSourceText("T.PAS", std::string(c.Word) + "\r\n");
    s.NextToken();
    EXPECT_EQ(s.TokenCode, c.Code) << c.Level << " " << c.Word;
  }
}

TEST(Tokens, LevelNineTableHoldsEveryTextInShortChains) {
  TestScanner t;
  const Dictionary& table = t.scanner.KeywordTable;
  ASSERT_EQ(table.BucketCount, 63);
  std::size_t entries = 0, longest = 0;
  // BucketCount is the highest bucket index, so 63 means 64 chains and the loop has to include it.
  // The totals below change with the keyword list, and the longest chain also with the hash.
  for (unsigned b = 0; b <= table.BucketCount; ++b) {
    entries += DictChainLength(table, b);
    longest = std::max(longest, DictChainLength(table, b));
  }
  EXPECT_EQ(entries, 89u);
  EXPECT_EQ(longest, 5u);
}

// Keywords are told apart through a packed copy of the table; whatever is
// added, a word must get the code the dictionary holds for it, wherever it
// stands in its line (a word read in place is packed from the line: near
// its end, in a line of fewer than eight bytes, across the half's end) and
// whichever way it is read.
TEST(Tokens, EveryWordGetsTheCodeTheKeywordTableHolds) {
  // The checks at the end pick words by their index here, so a new word belongs at the end. Many
  // entries are near misses of a keyword, one character shorter, longer or different, such as "en"
  // and "ends" around "End".
  const std::vector<std::string> source = {
      "abcdefghijklmnop", "abcdefghijklmnopqrst", "abcdefghijklmnoq", "abcdefghijklmnopqrs", "End",
      "ends", "en", "BEGIN", "begun", "kw0", "kw149", "kw150", "Kw_0", "implementation", "implementatio",
      "Function", "functions", "Of", "oF1", "constructor", "ABCDEFGH", "abcdefghi"};
  // Each word with blanks and symbols around it as lines lay it out.
  const std::vector<std::pair<std::string, std::string>> layouts = {
      {" ", "  \r\n"}, {"", "\r\n"}, {"  ", ";\r\n"}, {"x:=", "^\r\n"}, {"", "; { a comment after it }\r\n"}};
  for (int extra : {0, 150}) {  // 150 more than the packed copy holds
    for (const auto& [before, after] : layouts) {
      for (bool inPlace : {false, true}) {
        TestScanner t;
        // Keywords are added after the scanner has been set up and before any text is read, so
        // they join the language's own.
        t.scanner.AddKeyword("ABCDEFGHIJKLMNOP", 70);       // 16 characters, the most packed
        t.scanner.AddKeyword("ABCDEFGHIJKLMNOPQRST", 71);   // longer
        t.scanner.AddKeyword("end", 0x1C8);                 // registered again: the later wins, one byte of it
        t.scanner.AddKeyword("abcdefgh", 73);               // eight characters: one half whole
        for (int i = 0; i < extra; ++i) t.scanner.AddKeyword("KW" + std::to_string(i), 72);
        std::string text;
        for (const std::string& word : source) text += before + word + after;
        text += "\r\n";
        std::vector<std::string> words;
        std::vector<int> codes;
        Scanner& s = t.scanner;
        s.OpenSourceText("TEST.PAS", text);
        // An early end needs no check here, since missing words make the comparison of words with
        // source fail.
        try {
          for (;;) {
            if (inPlace)
              s.NextTokenPastBlanks(true);
            else
              s.NextToken();
            // Symbols are of ClassWord too, so the first character tells them apart. The "x" comes
            // from the "x:=" layout and is not one of the words under test.
            if (s.ScanActive && s.TokenClass == ClassWord && IsWordStart(s.TokenText[0]) && s.TokenText != "x") {
              words.push_back(s.TokenText);
              codes.push_back(s.TokenCode);
            }
          }
        } catch (const RunEnd&) {
        }
        const std::string where = " with " + std::to_string(extra) + " more, in \"" + before + "word" + after +
                                  "\"" + (inPlace ? " in place" : "");
        // Stops the test on a mismatch, because the checks that follow match codes to words by
        // position and use fixed indices up to 21.
        ASSERT_EQ(words, source) << where;
        for (std::size_t i = 0; i < words.size(); ++i) {
          std::uint32_t value = 0;
          // The value is compared unmasked, so the dictionary itself must hold the shortened code:
          // 0x1C8 is 456, and its low byte is 0xC8, or 200.
          const int expected = DictLookup(s.KeywordTable, words[i], value) ? static_cast<int>(value) : TokIdentifier;
          EXPECT_EQ(codes[i], expected) << words[i] << where;
        }
        // The loop above takes its expectations from the scanner's own dictionary; these fixed
        // codes also catch a keyword that was registered wrongly in the first place.
        EXPECT_EQ(codes[0], 70) << where;
        EXPECT_EQ(codes[1], 71) << where;
        EXPECT_EQ(codes[4], 0xC8) << where;
        EXPECT_EQ(codes[9], extra ? 72 : TokIdentifier) << where;
        EXPECT_EQ(codes[15], TokFunction) << where;
        EXPECT_EQ(codes[16], TokIdentifier) << where;
        EXPECT_EQ(codes[20], 73) << where;
        EXPECT_EQ(codes[21], TokIdentifier) << where;
      }
    }
  }
}

}  // namespace
}  // namespace unitdocs
