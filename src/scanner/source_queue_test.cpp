/*
 * Each test creates small files in a temporary directory that is current while it runs, queues
 * them through relative or absolute specs, and checks the order, paths and flags of the entries.
 * The tests build on QueueFiles: lookup by unit name and the pending walk both depend on queue
 * position, so the sequence of QueueFiles calls is part of what each test sets up.
 */
#include "scanner/source_queue.h"

#include "scanner/test_temp_dir.h"

namespace unitdocs {
namespace {

using SourceQueueTest = TempDirTest;

std::vector<std::string> HostPaths(const SourceQueue& queue) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < queue.Count(); ++i) paths.push_back(queue.At(i).HostPath);
  return paths;
}

// Backslashes, leading "./" parts and letter case in the spec leave no trace in HostPath, which
// shows the file's name as it is on disk. The third entry is the duplicate added by the second
// call.
TEST_F(SourceQueueTest, QueuesMatchesSortedWithoutLeadingCurrentDirectory) {
  Touch("zeta.pas");
  Touch("Alpha.PAS");
  Touch("beta.inc");
  SourceQueue queue;
  queue.QueueFiles(".\\*.PAS", true);
  queue.QueueFiles("./././zeta.pas", false);
  ASSERT_EQ(HostPaths(queue), (std::vector<std::string>{"Alpha.PAS", "zeta.pas", "zeta.pas"}));
  EXPECT_EQ(queue.At(0).FileName, "ALPHA.PAS");
  EXPECT_TRUE(queue.At(0).Documented);
  EXPECT_FALSE(queue.At(0).Processed);
  EXPECT_FALSE(queue.At(2).Documented);
}

TEST_F(SourceQueueTest, DirectoryPartIsResolvedWithoutRegardToCase) {
  Touch("Src/Unit1.pas");
  SourceQueue queue;
  queue.QueueFiles("SRC\\*.PAS", true);
  // Neither the missing directory nor the .INC spec that matches no file adds an entry or stops
  // the calls around it, so the count stays at 1.
  queue.QueueFiles("nowhere/*.PAS", true);
  queue.QueueFiles("src/*.INC", true);
  ASSERT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.At(0).HostPath, "Src/Unit1.pas");
  EXPECT_EQ(queue.At(0).FileName, "SRC/UNIT1.PAS");
}

TEST_F(SourceQueueTest, LongHostPathsAreNotCut) {
  // With the 25-character root, the whole path comes to 126 characters.
  std::string dir(90, 'd');
  Touch(dir + "/unit1.pas");
  SourceQueue queue;
  queue.QueueFiles(root_ + "/" + dir + "/unit1.pas", true);
  ASSERT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.At(0).HostPath, root_ + "/" + dir + "/unit1.pas");
}

TEST_F(SourceQueueTest, ForEachFileReportsDirectoryAndName) {
  Touch("lib/b.pas");
  Touch("lib/a.pas");
  std::vector<std::string> seen;
  SourceQueue::ForEachFile("LIB/*.pas", [&](std::string_view dir, std::string_view name) {
    // The bar makes the directory's trailing separator visible, and the views are copied into
    // strings because they are kept after the callback returns.
    seen.push_back(std::string(dir) + "|" + std::string(name));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"lib/|a.pas", "lib/|b.pas"}));
}

TEST_F(SourceQueueTest, FindUnitFileByUpperCasedBaseNameEarliestFirst) {
  Touch("app.pas");
  Touch("lib/strings.pas");
  Touch("lib2/STRINGS.PAS");
  Touch("lib/longunit.pas");
  Touch("lib2/LongUnitName.pas");
  SourceQueue queue;
  queue.QueueFiles("app.pas", true);
  // lib2 goes in before lib on purpose, so that the lookups below are decided by queue order and
  // not by directory name.
  queue.QueueFiles("lib2/*.PAS", false);
  queue.QueueFiles("lib/*.PAS", false);

  ASSERT_NE(queue.FindUnitFile("Strings"), nullptr);
  EXPECT_EQ(queue.FindUnitFile("Strings")->HostPath, "lib2/STRINGS.PAS");
  EXPECT_EQ(queue.FindUnitFile("APP"), &queue.At(0));
  // The full name on a long host file name, or the first 8 characters as on
  // DOS: whichever file was queued first.
  EXPECT_EQ(queue.FindUnitFile("longunitname")->HostPath, "lib2/LongUnitName.pas");
  // Only the unit name is shortened, to LONGUNIT; the file LongUnitName.pas, though queued
  // earlier, keeps its full base name and does not match.
  EXPECT_EQ(queue.FindUnitFile("LongUnitFoo")->HostPath, "lib/longunit.pas");
  EXPECT_EQ(queue.FindUnitFile("Missing"), nullptr);
  EXPECT_EQ(queue.FindUnitFile("LIB"), nullptr);  // the directory plays no part
}

TEST_F(SourceQueueTest, EightCharacterMatchQueuedFirstWinsOverFullName) {
  Touch("a/longunit.pas");
  Touch("b/longunitname.pas");
  SourceQueue queue;
  queue.QueueFiles("a/*.pas", false);
  queue.QueueFiles("b/*.pas", false);
  EXPECT_EQ(queue.FindUnitFile("LongUnitName")->HostPath, "a/longunit.pas");
}

TEST_F(SourceQueueTest, NextPendingTakesDocumentedUnprocessedInOrder) {
  Touch("a.pas");
  Touch("b.pas");
  Touch("c.pas");
  SourceQueue queue;
  // The queue becomes b (not documented), a, b, c, so positions 1 to 3 can be pending and position
  // 0 cannot.
  queue.QueueFiles("b.pas", false);
  queue.QueueFiles("*.pas", true);
  SourceEntry* entry = queue.NextPending();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->HostPath, "a.pas");
  entry->Processed = true;
  queue.At(3).Processed = true;  // c.pas, read through a USES clause
  EXPECT_EQ(queue.NextPending(), &queue.At(2));
  queue.At(2).Processed = true;
  EXPECT_EQ(queue.NextPending(), nullptr);

  // The search must start over after a reset: position 1 is pending again although the last call
  // had gone past the end.
  queue.ResetProcessed();
  for (std::size_t i = 0; i < queue.Count(); ++i) EXPECT_FALSE(queue.At(i).Processed);
  EXPECT_EQ(queue.NextPending(), &queue.At(1));
}

TEST_F(SourceQueueTest, EntriesKeepTheirAddressesAsTheQueueGrows) {
  for (int i = 0; i < 70; ++i) Touch("u" + std::to_string(i) + ".pas");
  SourceQueue queue;
  queue.QueueFiles("u0.pas", true);
  SourceEntry* first = &queue.At(0);
  // Growing to 71 entries may reallocate the vector, but that moves only the owning pointers. The
  // second u0.pas entry does not replace the first in the lookup.
  queue.QueueFiles("*.pas", true);
  EXPECT_EQ(queue.Count(), 71u);
  EXPECT_EQ(&queue.At(0), first);
  EXPECT_EQ(queue.FindUnitFile("u0"), first);
}

}  // namespace
}  // namespace unitdocs
