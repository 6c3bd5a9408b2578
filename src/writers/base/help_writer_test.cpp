#include "writers/base/help_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/name_pool.h"
#include "collections/sort_random.h"
#include "storage/temp_storage.h"
#include "util/run_end.h"

namespace unitdocs {
namespace {

struct TestRun {
  NamePool names{0, 128};
  SortRandom random;
  TempStorage storage;
  ProgressHook progress;
  // The result holds references to the members, so a writer built from it is valid only while this
  // TestRun lives.
  WriterServices Services() { return WriterServices{names, random, storage, progress}; }
};

// Only the base: every format operation is left abstract.
class BaseOnly : public HelpWriter {
 public:
  using HelpWriter::HelpWriter;
};

// Records which closing operations CloseMarkup calls, and in which order.
class RecordingWriter : public TopicWriter {
 public:
  explicit RecordingWriter(std::vector<std::string>& calls) : TopicWriter(2, nullptr), calls_(calls) {}
  void SetEmphasis(bool on) override {
    // The base call keeps EmphasisDepth up to date, which CloseMarkup reads to decide whether
    // anything is open.
    TopicWriter::SetEmphasis(on);
    calls_.push_back(on ? "emphasis on" : "emphasis off");
  }
  void ToggleWrap() override {
    TopicWriter::ToggleWrap();
    calls_.push_back("wrap");
  }
  void ToggleMarked() override {
    TopicWriter::ToggleMarked();
    calls_.push_back("marked");
  }

 private:
  std::vector<std::string>& calls_;
};

// Does nothing and reports size 0; it only supplies the stream reference that ListTopic takes.
class NullStream : public Stream {
 public:
  std::int64_t GetPos() override { return 0; }
  std::int64_t GetSize() override { return 0; }
  void Read(void*, std::size_t) override {}
  void Seek(std::int64_t) override {}
  void Truncate() override {}
  void Write(const void*, std::size_t) override {}
};

// Turns the RunEnd thrown by a call into its exit code. A call that returns normally gives 0, so
// it cannot pass for one that ended with 211.
int ExitCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return end.ExitCode();
  }
  return 0;
}

TEST(HelpWriter, DescribesATopicByItsIndexEntry) {
  TestRun run;
  BaseOnly writer(run.Services());
  ASSERT_TRUE(writer.IndexEntries);
  EXPECT_FALSE(writer.MembersShareTopic);
  IndexEntryList& index = *writer.IndexEntries;
  // Topic 5 gets two entries: Zeta is added first, but Alpha stands first in name order, so the
  // two orders give different answers.
  index.AddIndexEntry("Zeta", "Second", 5);
  index.AddIndexEntry("Alpha", "First", 5);
  index.AddIndexEntry("Beta", "Unit", 6);

  // In name order the first entry in list order wins.
  EXPECT_EQ(writer.DescribeTopic(5), "Alpha");
  EXPECT_EQ(writer.TopicQualifier(5), "First");
  EXPECT_EQ(writer.DescribeTopic(6), "Beta");
  EXPECT_EQ(writer.TopicQualifier(6), "Unit");
  EXPECT_EQ(writer.DescribeTopic(7), "");
  EXPECT_EQ(writer.TopicQualifier(7), "");

  // Zeta (Sequence 1) and Alpha (Sequence 2) tie on topic 5, and Sequence breaks the tie: the
  // order becomes Zeta, Alpha, Beta.
  index.SortIn(SortByTopic, run.random);
  EXPECT_EQ(writer.DescribeTopic(6), "Beta");
  EXPECT_EQ(writer.DescribeTopic(7), "");
  EXPECT_EQ(writer.TopicQualifier(5), "Second");  // Zeta came first
}

TEST(HelpWriter, ReportsProgressThroughTheRunsHook) {
  TestRun run;
  BaseOnly writer(run.Services());
  writer.ReportProgress(1);  // no hook yet: nothing happens
  std::vector<std::int32_t> seen;
  // The writer holds a reference to run.progress, so a hook set after its construction still takes
  // effect.
  run.progress = [&](std::int32_t done) { seen.push_back(done); };
  writer.ReportProgress(0);
  writer.ReportProgress(41);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 41}));
}

TEST(HelpWriter, CloseMarkupClosesEmphasisThenWrapThenMarked) {
  std::vector<std::string> calls;
  RecordingWriter topic(calls);
  topic.SetEmphasis(true);
  topic.SetEmphasis(true);
  topic.ToggleMarked();
  topic.ToggleWrap();
  // Drops the opening calls, leaving only what CloseMarkup does.
  calls.clear();
  HelpWriter::CloseMarkup(topic);
  // Two nested levels give two "emphasis off" calls. Emphasis was opened first and still closes
  // first, so the order is fixed and does not follow the nesting.
  EXPECT_EQ(calls, (std::vector<std::string>{"emphasis off", "emphasis off", "wrap", "marked"}));
  EXPECT_EQ(topic.EmphasisDepth, 0);
  EXPECT_FALSE(topic.NoWrap);
  EXPECT_FALSE(topic.Marked);

  calls.clear();
  HelpWriter::CloseMarkup(topic);  // nothing open: nothing to close
  EXPECT_TRUE(calls.empty());
}

TEST(HelpWriter, AbstractOperationsEndTheRunWith211) {
  TestRun run;
  BaseOnly w(run.Services());
  NullStream file;
  std::vector<std::function<void()>> calls = {
      [&] { w.TopicCount(); },
      [&] { w.ReopenTopic(2); },
      [&] { w.NewTopic(2, nullptr); },
      [&] { w.CloseTopic(nullptr); },
      [&] { w.ListTopic(file, 2); },
      [&] { w.SetMainTopic(2); },
      [&] { w.WriteFile(nullptr); },
      [&] { w.TextSize(); },
      [&] { w.TopicOffset(2); },
  };
  // Each call has its own catch, so one ending does not stop the rest; i names the failing
  // operation by its place in the list, 0 being TopicCount.
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ExitCodeOf(calls[i]), 211) << "operation " << i;
}

}  // namespace
}  // namespace unitdocs
