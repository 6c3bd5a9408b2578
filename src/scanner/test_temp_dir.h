#pragma once
// A fresh temporary directory for tests that need files, made current while
// the test runs and removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace unitdocs {

class TempDirTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/unitdocs_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(root_);
  }

  /// Creates a file (and its directories) relative to the temporary directory.
  void Touch(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(root_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "unit x;\n";
  }

  std::string root_;  // absolute path of the temporary directory

 private:
  std::filesystem::path saved_;
};

}  // namespace unitdocs
