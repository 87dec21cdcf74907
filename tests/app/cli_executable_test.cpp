// The command-line verbs of the real executable: what it prints where, and
// its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_invocation.h"
#include "ports/data_dirs.h"
#include "support/json.h"
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/local_http_server.h"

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
  std::string answer;  // what the verb prints after the header
};

// With an instance's session published in the configuration folder, the verbs reach its peer
// server (here a scripted one on 127.0.0.1) and print its answer.
TEST_F(QuorvexCommandLine, ValidRequestsPrintTheHeaderThenTheAnswer) {
  const std::string token = "0c6e2b9a-7f41-4d3e-9b58-1a2c3d4e5f60";
  testing::LocalHttpServer peer;
  peer.route("GET", "/v1/ready", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  peer.route("POST", "/v1/handle", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"threadId":"thread-7"})", "application/json");
  });
  peer.route("POST", "/v1/oneshot", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
    out.respond(200, R"({"ok":true,"assistantText":"Fixed.","status":"turn_complete"})", "application/json");
  });
  const fs::path session = root_ / "home" / ".config" / ports::kProductFolderName / "peer-session.json";
  testing::write_text(session, Json{{"baseUrl", peer.base_url()}, {"token", token}, {"version", 1}}.dump(2));
  ASSERT_EQ(::chmod(session.c_str(), 0600), 0);

  const auto receipt = [](const fs::path& folder) {
    return "  \u2714 Roduzazed Lite is on it.\n  Folder  " + folder.string() +
           "\n  Chat    thread-7\n\n  Come back in Quorvex when you want the result.\n\n";
  };
  const std::vector<RequestCase> cases = {
      {{"handle", "fix", "-x", "it"}, "handle", "project", receipt(root_ / "project")},
      {{"handleit", "--", "-x", "y"}, "handle", "project", receipt(root_ / "project")},
      {{"oneshot", "-f", "a", "-f", "b", "fix"}, "oneshot", "project/b", "Fixed.\n"},
      {{"roduzazed", "--folder", "../home", "go"}, "handle", "project/../home", receipt(root_ / "project/../home")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto result = run(c.args);
    const fs::path folder = root_ / c.folder;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "\n  Quorvex " + c.mode_word + "  " + folder.filename().string() + "\n  " +
                              folder.string() + "\n\n" + c.answer);
    EXPECT_EQ(result.err, "");
    const auto requests = peer.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + token);
    EXPECT_EQ(Json::parse(requests.back().body)["folder"], folder.string());
  }
}

}  // namespace
}  // namespace quorvex::app
