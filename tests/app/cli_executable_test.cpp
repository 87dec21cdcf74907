// The command-line verbs of the real executable: what it prints where, and
// its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_invocation.h"
#include "testing/child_process.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::run_child;

class QuorvexCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvex-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "project");
  }
  void TearDown() override { fs::remove_all(root_); }

  testing::ChildResult run(std::vector<std::string> args) {
    ChildOptions options;
    options.args = std::move(args);
    options.cwd = root_ / "project";
    options.env = {{"HOME", (root_ / "home").string()}, {"APPDATA", std::nullopt}, {"LOCALAPPDATA", std::nullopt},
                   {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
    options.timeout = std::chrono::milliseconds(20'000);
    return run_child(testing::built_program("quorvex"), options);
  }

  fs::path root_;
};

struct UsageErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST_F(QuorvexCommandLine, UsageErrorsWriteTheBlockAndTheUsage) {
  const std::vector<UsageErrorCase> cases = {
      {{"oneshot"}, "A prompt is required."},
      {{"handle", "   "}, "A prompt is required."},
      {{"handle", "-x", "fix", "it"}, "Unknown option: -x"},
      {{"handle", "fix", "-f"}, "`--folder` requires a path."},
      {{"handle", "-f", "-x", "fix"}, "`--folder` requires a path."},
      {{"handle", "-h", "-x"}, "Unknown option: -x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    const auto result = run(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, cli::cli_error_block(c.message));
    EXPECT_EQ(result.out, cli::cli_usage_text());
  }
}

TEST_F(QuorvexCommandLine, HelpAfterAVerbPrintsTheUsageOnly) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"handle", "-h", "fix"}, {"oneshot", "--help"}}) {
    const auto result = run(args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, cli::cli_usage_text());
    EXPECT_EQ(result.err, "");
  }
}

struct RequestCase {
  std::vector<std::string> args;
  std::string mode_word;
  fs::path folder;  // relative to the test root
};

TEST_F(QuorvexCommandLine, ValidRequestsPrintTheHeaderThenTheClientError) {
  const std::vector<RequestCase> cases = {
      {{"handle", "fix", "-x", "it"}, "handle", "project"},
      {{"handleit", "--", "-x", "y"}, "handle", "project"},
      {{"oneshot", "-f", "a", "-f", "b", "fix"}, "oneshot", "project/b"},
      {{"roduzazed", "--folder", "../home", "go"}, "handle", "project/../home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto result = run(c.args);
    const fs::path folder = root_ / c.folder;
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "\n  Quorvex " + c.mode_word + "  " + folder.filename().string() + "\n  " +
                              folder.string() + "\n\n");
    EXPECT_EQ(result.err, cli::cli_error_block("The command-line client is not available yet."));
  }
}

}  // namespace
}  // namespace quorvex::app
