/*
 * Checks the finding of files by DOS-style names against real directory trees. The fixture gives
 * each of its tests a new temporary directory, and the tests fill it, look names up in other
 * spellings and compare the host paths that come back. The free functions are held to fixed
 * answers first and then serve as the reference for HostPathResolver, whose kept listings must
 * survive changes made between lookups. The expected spellings need a temporary directory that
 * distinguishes letter case, since elsewhere a name in the wrong case already exists as written.
 * Pattern matching is tested on plain strings, without files.
 */
#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

class HostFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the generated name into it in place.
    char pattern[] = "/tmp/unitdocs_host_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Set only after mkdtemp succeeded: if it fails, TearDown still runs, but with an empty path,
    // and removes nothing.
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void Touch(const std::string& relative) {
    fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // Touch returns.
    std::ofstream(p) << "x";
  }
  std::string At(const std::string& relative) const { return root_ + "/" + relative; }

  std::string root_;
};

TEST_F(HostFilesTest, ResolvesNameAsWrittenFirst) {
  Touch("Unit1.pas");
  Touch("UNIT1.PAS");
  // Both spellings fold to the same name. A search without regard to case would take UNIT1.PAS for
  // either, as "N" sorts before "n"; the test for the name as written has to come first.
  EXPECT_EQ(ResolveHostPath(At("Unit1.pas")), At("Unit1.pas"));
  EXPECT_EQ(ResolveHostPath(At("UNIT1.PAS")), At("UNIT1.PAS"));
}

TEST_F(HostFilesTest, ResolvesEachComponentWithoutRegardToCase) {
  Touch("Src/Inc/Foo.Inc");
  EXPECT_EQ(ResolveHostPath(At("SRC/INC/FOO.INC")), At("Src/Inc/Foo.Inc"));
  EXPECT_EQ(ResolveHostPath(At("src\\inc\\foo.inc")), At("Src/Inc/Foo.Inc"));
  EXPECT_EQ(ResolveHostPath(At("src\\inc\\")), At("Src/Inc/"));
  EXPECT_TRUE(HostFileExists(At("SRC\\INC\\FOO.INC")));
  EXPECT_TRUE(HostDirectoryExists(At("src/INC")));
  // The name resolves in both calls; it is the kind of the entry found that makes the answer
  // false.
  EXPECT_FALSE(HostFileExists(At("src/INC")));
  EXPECT_FALSE(HostDirectoryExists(At("src/inc/foo.inc")));
  EXPECT_TRUE(HostFileOrDirectoryExists(At("SRC\\INC\\FOO.INC")));
  EXPECT_TRUE(HostFileOrDirectoryExists(At("src/INC")));
  EXPECT_FALSE(HostFileOrDirectoryExists(At("src/inc/bar.inc")));
  EXPECT_FALSE(HostFileOrDirectoryExists(""));
}

TEST_F(HostFilesTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
  Touch("Lib/Strings.pas");
  fs::path saved = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(ResolveHostPath("LIB\\STRINGS.PAS"), "Lib/Strings.pas");
  // A "." component is copied, not searched for, so the leading "./" stays in the result.
  EXPECT_EQ(ResolveHostPath(".\\lib\\strings.PAS"), "./Lib/Strings.pas");
  // The current directory belongs to the whole process and root_ is about to be removed. The
  // checks above are EXPECT, not ASSERT, so a mismatch still reaches this line.
  fs::current_path(saved);
}

TEST_F(HostFilesTest, UnresolvedNameKeepsConvertedSeparators) {
  Touch("Src/a.pas");
  // SRC alone would match Src, but one missing component discards the partial match and the whole
  // name comes back in its own case.
  EXPECT_EQ(ResolveHostPath(At("SRC\\MISSING\\B.PAS")), At("SRC/MISSING/B.PAS"));
  EXPECT_FALSE(HostFileExists(At("src/b.pas")));
  EXPECT_FALSE(HostFileExists(""));
  EXPECT_FALSE(HostDirectoryExists(""));
}

TEST_F(HostFilesTest, SearchReturnsNormalFilesSortedByUpperCasedName) {
  Touch("dir/b.pas");
  Touch("dir/A.PAS");
  Touch("dir/c.Pas");
  Touch("dir/.hidden.pas");
  Touch("dir/notes.txt");
  Touch("dir/noext");
  // Entries whose names match *.PAS but which are not all files: links are followed, so link.pas
  // counts, while the directory, the link to it and the dangling link do not.
  fs::create_directories(At("dir/sub.pas"));
  fs::create_symlink("b.pas", At("dir/link.pas"));
  fs::create_symlink("missing.pas", At("dir/dangling.pas"));
  fs::create_symlink("sub.pas", At("dir/dirlink.pas"));

  using Names = std::vector<std::string>;
  EXPECT_EQ(FindMatchingFiles(At("dir"), "*.PAS"), (Names{"A.PAS", "b.pas", "c.Pas", "link.pas"}));
  EXPECT_EQ(FindMatchingFiles(At("DIR/"), "*.*"),
            (Names{"A.PAS", "b.pas", "c.Pas", "link.pas", "noext", "notes.txt"}));
  // Without a dot the pattern's extension is empty, which only a name without extension matches;
  // "*.*" above takes noext too, as its second "*" matches an empty extension.
  EXPECT_EQ(FindMatchingFiles(At("dir"), "*"), (Names{"noext"}));
  EXPECT_TRUE(FindMatchingFiles(At("nowhere"), "*.*").empty());

  // Names without wildcards are looked up in the kept listing; asked twice
  // of one resolver, the second answer comes from that listing.
  const std::pair<const char*, Names> plain[] = {
      {"B.PAS", {"b.pas"}},     {"a.pas", {"A.PAS"}},        {"LINK.PAS", {"link.pas"}},
      {"NOEXT", {"noext"}},     {"NOEXT.", {"noext"}},       {"notes.", {}},
      {".hidden.pas", {}},      {"SUB.PAS", {}},             {"dangling.pas", {}},
      {"dirlink.pas", {}},      {"missing.pas", {}},         {"B.PA", {}},
  };
  HostPathResolver resolver;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [pattern, expected] : plain) {
      EXPECT_EQ(FindMatchingFiles(At("dir"), pattern), expected) << pattern;
      EXPECT_EQ(resolver.FindMatching(At("dir"), pattern), expected) << pattern << " round " << round;
    }
  }
}

TEST_F(HostFilesTest, EmptyDirectoryMeansTheCurrentOne) {
  Touch("one.pas");
  fs::path saved = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(FindMatchingFiles("", "*.pas"), std::vector<std::string>{"one.pas"});
  fs::current_path(saved);
}

// The resolver keeps directory listings; whatever happens to the files
// between two lookups, it must answer as a fresh search does, and so must a
// resolver in rounds at the start of every round.
TEST_F(HostFilesTest, ResolverAnswersAsAFreshSearchAfterEveryChange) {
  for (bool rounds : {false, true}) {
  // The pass without rounds ends with a folder inc, which would otherwise stand beside the new Inc
  // and change what INC resolves to.
  fs::remove_all(At("Inc"));
  fs::remove_all(At("inc"));
  Touch("Inc/Foo.Inc");
  Touch("Inc/bar.inc");
  HostPathResolver resolver;
  const std::vector<std::string> names = {"INC/FOO.INC", "inc/BAR.INC", "INC/NEW.INC", "Inc/Foo.Inc", "INC/GONE.INC",
                                          "INC\\FOO.INC", "INC/", "Inc/FOO.INC", "Inc/new.INC", "Inc",
                                          "Inc/Bar.Inc", "Inc/foo.inc"};
  const std::vector<std::string> patterns = {"*.INC", "FOO.INC", "new.inc", "BAR.INC", "GONE.INC"};
  auto check = [&](const char* when) {
    // Opens a new round, so that listings kept from the last check are compared with their folders
    // again instead of being taken as they were.
    if (rounds) resolver.RecheckListings();
    for (const std::string& name : names) {
      EXPECT_EQ(resolver.Resolve(At(name)), ResolveHostPath(At(name))) << name << " " << when;
      EXPECT_EQ(resolver.FileExists(At(name)), HostFileExists(At(name))) << name << " " << when;
      EXPECT_EQ(resolver.DirectoryExists(At(name)), HostDirectoryExists(At(name))) << name << " " << when;
    }
    for (const std::string& pattern : patterns) {
      EXPECT_EQ(resolver.FindMatching(At("INC"), pattern), FindMatchingFiles(At("INC"), pattern))
          << pattern << " " << when;
    }
  };
  // A change within one tick of the directory's clock leaves its time as it
  // was; putting the time back after each change makes that happen here.
  // In rounds, only a change that moved the time is seen: each change is
  // given a time of its own.
  int changes = 0;
  auto step = [&](bool inOneTick, auto change) {
    // Taken before the change; when Inc is gone, the root's time stands in.
    fs::file_time_type stamp = fs::last_write_time(fs::exists(At("Inc")) ? At("Inc") : root_);
    change();
    if (rounds) {
      // The counter grows with each folder stamped, so no time repeats. With Inc at S, the first
      // step sets the root to S+1 and Inc to S+2 seconds; the next starts from S+2 and sets S+5
      // and S+6.
      for (const char* folder : {"", "Inc", "inc"})
        if (fs::exists(At(folder))) fs::last_write_time(At(folder), stamp + std::chrono::seconds(++changes));
    } else if (inOneTick) {
      fs::last_write_time(At("Inc"), stamp);
    }
  };
  check("at first");
  step(true, [&] { Touch("Inc/new.inc"); });
  check("after a file was added");
  // The kept listing still names Foo.Inc and its stamp still fits, so without rounds only the look
  // at the entry itself shows that it has gone.
  step(true, [&] { fs::remove(At("Inc/Foo.Inc")); });
  check("after a file was removed");
  // Inc/Foo.Inc now equals neither file as written, so FOO.INC, first in byte order, is the
  // answer; Inc/foo.inc must keep its own spelling.
  step(false, [&] {
    Touch("Inc/FOO.INC");
    Touch("Inc/foo.inc");
  });
  check("after two spellings appeared");
  step(true, [&] { fs::rename(At("Inc/bar.inc"), At("Inc/Bar.Inc")); });
  check("after a rename");
  // Not in one tick, because no Inc is left to put a time back on.
  step(false, [&] { fs::remove_all(At("Inc")); });
  check("after the directory went");
  step(false, [&] { Touch("inc/gone.inc"); });
  check("after another directory came");
  }
}

// Within a round a kept listing is not compared with its directory again,
// but a name it does not hold is still looked for, and ResolveAfresh reads
// the folder again.
TEST_F(HostFilesTest, ResolverInRoundsStillFindsWhatCameAndResolvesAfresh) {
  Touch("Inc/foo.inc");
  HostPathResolver resolver;
  resolver.RecheckListings();
  EXPECT_EQ(resolver.Resolve(At("Inc/FOO.INC")), At("Inc/foo.inc"));
  Touch("Inc/new.inc");
  // The round's listing lacks new.inc; the miss makes the resolver read the folder again before
  // answering.
  EXPECT_EQ(resolver.Resolve(At("Inc/NEW.INC")), At("Inc/new.inc"));
  EXPECT_TRUE(resolver.FileExists(At("Inc/New.Inc")));
  EXPECT_EQ(resolver.FindMatching(At("Inc"), "new.INC"), std::vector<std::string>{"new.inc"});
  fs::rename(At("Inc/foo.inc"), At("Inc/Foo.Inc"));
  // Plain Resolve would still give foo.inc here, as the round takes its listing on trust.
  EXPECT_EQ(resolver.ResolveAfresh(At("Inc/FOO.INC")), At("Inc/Foo.Inc"));
  EXPECT_EQ(resolver.Resolve(At("Inc/foo.INC")), At("Inc/Foo.Inc"));
}

TEST(DosPattern, MatchesNameAndExtensionSeparately) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Names split at the last dot, so a.b.c has the extension c. A "?" may match nothing only at the
  // end of its part: UNIT? takes unit and unit1, but leaves the 2 of unit12 over. U*T fails on
  // UNITS because no T ends the name.
  const Case cases[] = {
      {"*.PAS", "unit1.pas", true},    {"*.PAS", "unit1.pasx", false},
      {"*.PAS", "unit1", false},       {"*", "unit1", true},
      {"*", "unit1.pas", false},       {"*.*", "unit1", true},
      {"*.*", "a.b.c", true},          {"*.C", "a.b.c", true},
      {"A.B.*", "a.b.c", true},        {"UNIT?.PAS", "unit1.pas", true},
      {"UNIT?.PAS", "unit.pas", true}, {"UNIT?.PAS", "unit12.pas", false},
      {"U*T.PAS", "UNIT.PAS", true},   {"U*T.PAS", "UNITS.PAS", false},
      {"FOO.*", "foo", true},          {"FOO.??", "foo.p", true},
      {"*1*.pas", "my1st.PAS", true},  {"FOO.PAS", "FOO.PA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace unitdocs
