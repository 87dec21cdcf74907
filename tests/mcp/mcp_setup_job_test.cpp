// The MCP setup job with a stand-in builder (tests/mcp/fixtures/fake_builder.mjs): the job folder
// and its files, the builder's command line and environment, the run's result, the background
// start with its watcher and settled event, the snapshot, and the failure texts.
#include "mcp/mcp_setup_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "testing/child_process.h"
#include "testing/mcp_test_servers.h"
#include "testing/temp_dir.h"

namespace quorvex::mcp {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using records::stored::McpSetupRunInput;

constexpr const char* kKey = "sk-test-4f2a9c";

// Keeps the events it is given and lets a test wait for one.
class RecordingSink : public ports::EventSink {
 public:
  Status emit(const std::string& event, const Json& payload) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(event, payload);
    changed_.notify_all();
    return {};
  }
  Status emit_to(const std::string&, const std::string& event, const Json& payload) override {
    return emit(event, payload);
  }
  std::optional<std::pair<std::string, Json>> wait_first(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !events_.empty(); })) return std::nullopt;
    return events_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class McpSetupJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!quorvex::testing::node_program()) GTEST_SKIP() << quorvex::testing::kMcpServersMissing;
    settings_.root = home_.path() / "mcp-setup";
    settings_.builder_program = quorvex::testing::mcp_fixture("fake_builder.mjs").string();
    settings_.search_path = quorvex::testing::search_path();
  }

  static McpSetupRunInput input(std::string name) {
    McpSetupRunInput in;
    in.name = " " + name + " ";
    in.id = "weather";
    in.description = "A weather API. Docs at https://weather.test/docs";
    in.docs_url = " https://weather.test/docs ";
    in.notes = "Prefer metric units.";
    in.llm_api_key = kKey;
    in.llm_model = " openai/gpt-test ";
    in.llm_base_url = "https://llm.test/v1";
    return in;
  }

  quorvex::testing::TempDir home_;
  McpSetupSettings settings_;
};

TEST_F(McpSetupJobTest, ARunBuildsAndAnswersWhatTheBuilderMade) {
  auto run = run_mcp_setup_job(settings_, input("Weather"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->phase, "ready");
  const fs::path dir = run->job_dir;
  EXPECT_EQ(dir.parent_path(), settings_.root / "jobs");
  EXPECT_EQ(dir.filename().string(), run->job_id);
  EXPECT_EQ(run->server_path, (dir / "mcp" / "server.js").string());
  EXPECT_EQ(run->mcp_dir, (dir / "mcp").string());
  EXPECT_EQ(run->auth_env_key, "WEATHER_API_KEY");
  EXPECT_EQ(run->auth_type, "bearer");
  EXPECT_EQ(run->tool_count, 3u);  // from /meta/smoke/toolCount
  EXPECT_EQ(run->blueprint_id, "weather-bp");
  EXPECT_EQ(run->blueprint_name, "Weather");
  EXPECT_EQ(run->error, std::nullopt);

  // The builder's command line and environment.
  ASSERT_TRUE(run->meta.has_value());
  const Json& meta = *run->meta;
  const std::vector<std::string> args = meta["args"];
  EXPECT_EQ(args, (std::vector<std::string>{"--job-dir", dir.string(), "--description-file",
                                            (dir / "description.md").string(), "--docs", "https://weather.test/docs",
                                            "--name", "Weather", "--id", "weather", "--notes-file",
                                            (dir / "notes.md").string()}));
  EXPECT_EQ(meta["model"], "openai/gpt-test");
  EXPECT_EQ(meta["openrouterModel"], "openai/gpt-test");
  EXPECT_EQ(meta["baseUrl"], "https://llm.test/v1");
  EXPECT_EQ(meta["keysAgree"], true);

  // The job folder: private, its inputs without the key, no pid once the builder ended.
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(read_file(dir / "description.md"), "A weather API. Docs at https://weather.test/docs");
  EXPECT_EQ(read_file(dir / "notes.md"), "Prefer metric units.");
  const Json inputs = Json::parse(read_file(dir / "input.json"));
  EXPECT_EQ(inputs["name"], "Weather");
  EXPECT_FALSE(inputs.contains("llmApiKey"));
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(read_file(entry.path()).find(kKey), std::string::npos) << entry.path();
    }
  }
  EXPECT_FALSE(fs::exists(dir / "pid.txt"));
  EXPECT_NE(read_file(dir / "stdout.log").find("building the server..."), std::string::npos);
}

TEST_F(McpSetupJobTest, AnOpenApiAddressIsPassedAloneAndNothingAtAllIsRefused) {
  McpSetupRunInput openapi = input("Weather");
  openapi.openapi_url = "https://weather.test/openapi.json";
  auto run = run_mcp_setup_job(settings_, openapi);
  ASSERT_TRUE(run.ok()) << run.error();
  const std::vector<std::string> args = (*run->meta)["args"];
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.begin() + 4),
            (std::vector<std::string>{"--openapi", "https://weather.test/openapi.json"}));
  EXPECT_FALSE(fs::exists(fs::path(run->job_dir) / "description.md"));
  EXPECT_EQ(std::find(args.begin(), args.end(), "--docs"), args.end());

  McpSetupRunInput nothing;
  nothing.name = "Weather";
  nothing.description = "   ";
  auto jobs = [&] { return std::distance(fs::directory_iterator(settings_.root / "jobs"), fs::directory_iterator()); };
  const auto before = jobs();
  auto refused = run_mcp_setup_job(settings_, nothing);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Paste anything you know about the API (name, docs link, features).");
  EXPECT_EQ(jobs(), before);  // no job was made
}

TEST_F(McpSetupJobTest, TheBuildersFailuresAreWordedWithoutTheKey) {
  auto silent = run_mcp_setup_job(settings_, input("Silent"));
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error(), "Builder produced no JSON result.\nstdout: thinking about it\n");

  auto crash = run_mcp_setup_job(settings_, input("Crash"));
  ASSERT_FALSE(crash.ok());
  EXPECT_EQ(crash.error(), "Builder produced no JSON result.\nstdout: using key [redacted]\n");

  auto failing = run_mcp_setup_job(settings_, input("Failing"));
  ASSERT_TRUE(failing.ok()) << failing.error();
  EXPECT_EQ(failing->phase, "failed");
  ASSERT_TRUE(failing->error.has_value());
  const std::string& error = *failing->error;
  EXPECT_EQ(error.rfind("upstream refused key [redacted]: ", 0), 0u) << error.substr(0, 60);
  EXPECT_EQ(error.find(kKey), std::string::npos);
  // Cut before byte 1200 at a character boundary (the 1200th byte is inside an "é"), then "…".
  EXPECT_EQ(error.size(), 1199u + 3u);
  EXPECT_EQ(error.substr(error.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(failing->blueprint_id, std::nullopt);

  McpSetupSettings missing = settings_;
  missing.builder_program = "vantor_api_to_mcp_not_installed";
  auto absent = run_mcp_setup_job(missing, input("Weather"));
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), "Failed to start builder: No such file or directory");
}

TEST_F(McpSetupJobTest, AStartedJobIsWatchedUntilItSettles) {
  auto sink = std::make_shared<RecordingSink>();
  auto started = start_mcp_setup_job(settings_, sink, input("Waiting"));
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started->phase, "queued");
  EXPECT_EQ(started->name, "Waiting");
  const fs::path dir = started->job_dir;

  auto running = mcp_setup_job_snapshot(settings_, " " + dir.string() + " ");
  ASSERT_TRUE(running.ok()) << running.error();
  EXPECT_EQ(running->job_id, started->job_id);
  EXPECT_EQ(running->phase, "queued");
  EXPECT_TRUE(running->process_alive);
  EXPECT_EQ(running->tool_count, std::nullopt);

  std::ofstream(dir / "release") << "go";
  auto settled = sink->wait_first(20s);
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->first, "vantor://mcp-setup-job-settled");
  EXPECT_EQ(settled->second["phase"], "ready");
  EXPECT_EQ(settled->second["processAlive"], false);
  EXPECT_EQ(settled->second["toolCount"], 3);
  EXPECT_EQ(settled->second["blueprintName"], "Weather");
  EXPECT_FALSE(settled->second.contains("meta"));

  auto done = mcp_setup_job_snapshot(settings_, dir.string());
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->phase, "ready");
  EXPECT_FALSE(done->process_alive);
  EXPECT_EQ(done->auth_env_key, "WEATHER_API_KEY");
}

TEST_F(McpSetupJobTest, AJobLeftWithoutAFinalStateIsMarkedFailed) {
  auto sink = std::make_shared<RecordingSink>();
  auto started = start_mcp_setup_job(settings_, sink, input("Crash"));
  ASSERT_TRUE(started.ok()) << started.error();
  auto settled = sink->wait_first(20s);
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->second["phase"], "failed");
  EXPECT_EQ(settled->second["error"], "Builder process exited without a final job state.");
  EXPECT_EQ(settled->second["jobId"], started->job_id);
}

TEST_F(McpSetupJobTest, OnlyThisSetupFoldersJobsAreRead) {
  auto run = run_mcp_setup_job(settings_, input("Weather"));
  ASSERT_TRUE(run.ok()) << run.error();
  quorvex::testing::TempDir elsewhere;
  std::ofstream(elsewhere.path() / "job.json") << R"({"jobId":"x","phase":"ready"})";
  for (const std::string& job_dir :
       {std::string(""), std::string("  "), (settings_.root / "jobs" / "nope").string(), elsewhere.path().string(),
        (settings_.root / "jobs").string(), (fs::path(run->job_dir) / "mcp").string(), std::string("relative/dir"),
        (settings_.root / "jobs" / ".." / "jobs" / ".." / "..").string()}) {
    auto snapshot = mcp_setup_job_snapshot(settings_, job_dir);
    ASSERT_FALSE(snapshot.ok()) << job_dir;
    EXPECT_EQ(snapshot.error(), "Job directory not found.") << job_dir;
  }
  fs::remove(fs::path(run->job_dir) / "job.json");
  auto unreadable = mcp_setup_job_snapshot(settings_, run->job_dir);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), "No such file or directory");
}

TEST(McpSetupRootDir, IsMadePrivateInTheDataFolder) {
  quorvex::testing::TempDir data;
  auto root = mcp_setup_root_dir(data.path() / "Quorvex");
  ASSERT_TRUE(root.ok()) << root.error();
  EXPECT_EQ(*root, data.path() / "Quorvex" / "mcp-setup");
  struct stat info {};
  ASSERT_EQ(::stat(root->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace quorvex::mcp
