// Directives: includes, conditional compilation and switch directives.

#include "platform/host_files.h"
#include "scanner/directives.h"
#include "scanner/scanner.h"
#include "util/strings.h"

namespace unitdocs {

// Copying IfDepth records the nesting level that caused the skip, so this must run after that
// level has been counted. An $ELSE or $ENDIF ends the skip only when IfDepth is back at SkipDepth.
void Scanner::StartSkipping() {
  SkipDepth = IfDepth;
  ScanActive = false;
}

void Scanner::HandleDirective() {
  std::string& arg = directiveArg_;
  const std::string_view text = TokenText;
  if (!ScanActive) {
    // Only the nesting is followed while skipping.
    switch (DirectiveCode(text, arg)) {
      // With SkipDepth 1, a nested $IFDEF raises IfDepth to 2, so its $ELSE is ignored and its
      // $ENDIF only lowers IfDepth to 1; a following $ELSE then finds 1 equal to 1 and resumes
      // scanning.
      case DirectiveIfdef:
      case DirectiveIfndef:
      case DirectiveIfopt:
      case DirectiveIfnopt: ++IfDepth; break;
      case DirectiveElse:
        if (IfDepth == SkipDepth) ScanActive = true;
        break;
      case DirectiveEndif:
        // The comparison comes before the decrement because SkipDepth includes the level being
        // closed.
        if (IfDepth == SkipDepth) ScanActive = true;
        --IfDepth;
        break;
      default: break;
    }
    return;
  }
  // Only the names with the directive's letter are tried.
  const char letter = DirectiveLetter(text);
  // "$I+" and "$I-" are the I/O-checking switch; "$I name" is an include.
  if (letter == 'I' && ParseDirective("$I", text, arg) && arg != "+" && arg != "-") {
    std::string name = WithDefaultExtension(arg, "PAS");
    std::string found;
    if (!FindInDirs(IncludeDirs, name, found)) OpenFailed(2, name, true);
    OpenSourceFile(found);
    IsIncludeFile = true;
    return;
  }
  // Object, overlay, resource and unit file names do not change the interface.
  for (std::string_view name : {"$L", "$O", "$R", "$U"})
    if (name[1] == letter && ParseDirective(name, text, arg) && arg != "+" && arg != "-") return;
  switch (DirectiveCode(text, arg)) {
    case DirectiveDefine: DefineSymbol(arg); break;
    case DirectiveUndef: UndefineSymbol(arg); break;
    case DirectiveIfdef:
      ++IfDepth;
      if (!IsSymbolDefined(arg)) StartSkipping();
      break;
    case DirectiveIfndef:
      ++IfDepth;
      if (IsSymbolDefined(arg)) StartSkipping();
      break;
    case DirectiveElse:
      // Reaching $ELSE while active means the text before it was read, so what follows is skipped;
      // outside a conditional it is ignored.
      if (IfDepth > 0) StartSkipping();
      break;
    case DirectiveEndif:
      if (IfDepth > 0) --IfDepth;
      break;
    case DirectiveIfopt:
      ++IfDepth;
      if (!TestSwitch(CompilerSwitches, LanguageLevel, arg)) StartSkipping();
      break;
    case DirectiveIfnopt:
      ++IfDepth;
      if (TestSwitch(CompilerSwitches, LanguageLevel, arg)) StartSkipping();
      break;
    // The whole comment is passed because arg stops at the first comma: for "{$R+,S-}" it holds
    // just "+".
    default: ApplySwitches(CompilerSwitches, LanguageLevel, text); break;
  }
}

// AddName stores the text as given while FindName compares in upper case, so the name must be
// folded here.
void Scanner::DefineSymbol(std::string_view name) { ConditionalSymbols.AddName(UpperText(name)); }

void Scanner::UndefineSymbol(std::string_view name) { ConditionalSymbols.RemoveName(name); }

bool Scanner::IsSymbolDefined(std::string_view name) const { return ConditionalSymbols.FindName(name); }

void Scanner::ResetConditionals(int level) {
  ConditionalSymbols.InitNameList(1024);
  ConditionalSymbols.AddName(VersionSymbol(level));
  ConditionalSymbols.AddName(IsWindowsLevel(level) ? "WINDOWS" : "MSDOS");
  ConditionalSymbols.AddName("CPU86");
  if (level == LevelDpmi70) ConditionalSymbols.AddName("DPMI");
  if (level >= Level50 && HasCoprocessor()) ConditionalSymbols.AddName("CPU87");
  ConditionalSymbols.AddName("KESTREL");
  // A symbol such as "msdos" is folded first, then left out if a built-in name or an earlier
  // argument already added it, so it takes no second entry.
  for (const std::string& symbol : CommandLineSymbols) {
    std::string upper = UpperText(symbol);
    if (!ConditionalSymbols.FindName(upper)) ConditionalSymbols.AddName(upper);
  }
}

// The name is tried as given before the directories, which follow in list order, and the first hit
// wins. On failure fullName holds the name unchanged.
bool Scanner::FindInDirs(const std::vector<std::string>& list, std::string_view name,
                         std::string& fullName) const {
  fullName.assign(name);
  if (FileExists(name)) return true;
  for (const std::string& dir : list) {
    std::string candidate = WithTrailingBackslash(dir);
    candidate += name;
    if (FileExists(candidate)) {
      fullName = std::move(candidate);
      return true;
    }
  }
  return false;
}

bool Scanner::FileExists(std::string_view name) const { return paths_->FileExists(name); }

}  // namespace unitdocs
