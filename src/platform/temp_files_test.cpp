/*
 * Checks the directory list, temporary files and the free space query against the real file system
 * and environment. Paths are compared with the current directory at the time of the test, and the
 * environment test puts back the variables it changes, since they are shared by the whole process.
 */
#include "platform/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace unitdocs {
namespace {

namespace fs = std::filesystem;

std::string Cwd() { return fs::current_path().string() + "/"; }

TEST(NextTempDir, TakesEntriesInTurnAndMakesFullPaths) {
  // Each call cuts one entry and its semicolon off the front. The last entry has no semicolon and
  // stays in the list, so a further call would return it again.
  std::string list = "/var/t1;sub/dir/;;.";
  EXPECT_EQ(NextTempDir(list), "/var/t1/");
  EXPECT_EQ(NextTempDir(list), Cwd() + "sub/dir/");
  EXPECT_EQ(NextTempDir(list), "/");  // an empty entry is the root
  EXPECT_EQ(list, ".");
  EXPECT_EQ(NextTempDir(list), Cwd());
}

TEST(HostTempList, TempThenTmpdirThenCurrentDirectory) {
  const char* savedTemp = std::getenv("TEMP");
  const char* savedTmpdir = std::getenv("TMPDIR");
  // Copied because setenv and unsetenv may invalidate the pointers that getenv returned; the
  // pointers themselves later tell only whether a variable was set.
  std::string temp = savedTemp ? savedTemp : "";
  std::string tmpdir = savedTmpdir ? savedTmpdir : "";

  setenv("TEMP", "/a;/b", 1);
  setenv("TMPDIR", "/c", 1);
  EXPECT_EQ(HostTempList(), "/a;/b");
  setenv("TEMP", "", 1);
  EXPECT_EQ(HostTempList(), "/c");
  unsetenv("TEMP");
  unsetenv("TMPDIR");
  EXPECT_EQ(HostTempList(), ".");

  if (savedTemp) setenv("TEMP", temp.c_str(), 1);
  if (savedTmpdir) setenv("TMPDIR", tmpdir.c_str(), 1);
}

TEST(TempFile, UniqueOwnerOnlyAndGoneWhenDestroyed) {
  std::string dir = testing::TempDir();
  if (dir.back() != '/') dir += '/';
  std::string pathA, pathB;
  {
    TempFile a(dir);
    TempFile b(dir);
    ASSERT_GE(a.Handle(), 0);
    ASSERT_GE(b.Handle(), 0);
    // The paths are kept outside the block because the objects are gone when the deletion is
    // checked.
    pathA = a.Path();
    pathB = b.Path();
    EXPECT_NE(pathA, pathB);
    struct stat st;
    ASSERT_EQ(stat(pathA.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(a.Reserve(100000), 0);
    ASSERT_EQ(fstat(a.Handle(), &st), 0);
    EXPECT_EQ(st.st_size, 0);  // reserved, not made part of the data
  }
  EXPECT_FALSE(fs::exists(pathA));
  EXPECT_FALSE(fs::exists(pathB));
}

TEST(TempFile, CreationFailsInAMissingDirectory) {
  TempFile f("/nonexistent-unitdocs-dir/");
  EXPECT_EQ(f.Handle(), -1);
  EXPECT_NE(f.Error(), 0);
  EXPECT_TRUE(f.Path().empty());
}

TEST(FileSystemFreeBytes, KnownForADirectoryUnknownOtherwise) {
  EXPECT_GT(FileSystemFreeBytes(testing::TempDir()), 0);
  EXPECT_EQ(FileSystemFreeBytes("/nonexistent-unitdocs-dir/"), -1);
}

}  // namespace
}  // namespace unitdocs
