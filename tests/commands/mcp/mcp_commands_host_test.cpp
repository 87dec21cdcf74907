// The MCP commands through the headless test host: sessions with the reference servers opened in
// the application's registry (as a chat turn's MCP tool opens them) and closed again with
// `vantor_mcp_disconnect`, the credential commands (a stored value reaches the server's
// environment and nothing else), and the setup commands with a stand-in builder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/json.h"
#include "support/uuid.h"
#include "system/stub_program.h"
#include "testing/host_test.h"
#include "testing/mcp_host_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

class McpCommandsHost : public testing::McpServersHostTest<testing::HostTest> {
 protected:
  testing::TestHostOptions host_options() const override {
    auto options = McpServersHostTest::host_options();
    options.env["QUORVEX_MCP_BUILDER"] = testing::mcp_fixture("fake_builder.mjs").string();
    return options;
  }

  static std::vector<std::string> tool_names(const Json& opened) {
    std::vector<std::string> names;
    for (const Json& tool : opened["tools"]) names.push_back(tool["name"]);
    return names;
  }
  static bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

TEST_F(McpCommandsHost, SessionsOpenListCallAndDisconnectLeavingNoProcess) {
  const Json everything = answer_value(host().call(
      "test_host_mcp_open", {{"server", node_server("everything", {servers_.everything.string(), "stdio"})}}));
  EXPECT_TRUE(has(tool_names(everything), "echo"));
  EXPECT_TRUE(has(tool_names(everything), "get-structured-content"));

  testing::TempDir files;
  const std::string folder = fs::canonical(files.path()).string();
  const Json filesystem = answer_value(
      host().call("test_host_mcp_open", {{"server", node_server("files", {servers_.filesystem.string(), folder})}}));
  EXPECT_TRUE(has(tool_names(filesystem), "read_text_file"));
  EXPECT_TRUE(has(tool_names(filesystem), "list_allowed_directories"));

  EXPECT_EQ(
      answer_value(host().call("test_host_mcp_call",
                               {{"serverId", "everything"}, {"tool", "echo"}, {"arguments", {{"message", "hi"}}}})),
      "Echo: hi");
  const Json allowed =
      answer_value(host().call("test_host_mcp_call", {{"serverId", "files"}, {"tool", "list_allowed_directories"}}));
  EXPECT_NE(allowed.get<std::string>().find(folder), std::string::npos) << allowed;
  EXPECT_EQ(marked_processes(), 2u);

  EXPECT_EQ(answer_value(host().call("vantor_mcp_disconnect", {{"serverId", " everything "}})), nullptr);
  EXPECT_EQ(answer_error(host().call("test_host_mcp_call", {{"serverId", "everything"}, {"tool", "echo"}})),
            "MCP server `everything` is not connected");
  EXPECT_EQ(marked_processes(), 1u);  // the filesystem server runs on
  EXPECT_EQ(answer_value(host().call("vantor_mcp_disconnect", {{"serverId", "files"}})), nullptr);
  EXPECT_EQ(marked_processes(), 0u);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_disconnect", {{"serverId", "   "}})), nullptr);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_disconnect", {{"serverId", "never-opened"}})), nullptr);
}

TEST_F(McpCommandsHost, TheWindowListsAServersToolsAndItsSessionStaysUntilDisconnected) {
  const Json server = node_server("window-everything", {servers_.everything.string(), "stdio"});
  const Json listed = answer_value(host().call("vantor_mcp_server_tools", {{"server", server}}));
  EXPECT_TRUE(has(tool_names(listed), "echo"));
  for (const Json& tool : listed["tools"]) EXPECT_TRUE(tool["description"].is_string()) << tool;
  ASSERT_EQ(marked_processes(), 1u);
  // Asking again reuses the live session.
  EXPECT_EQ(answer_value(host().call("vantor_mcp_server_tools", {{"server", server}})), listed);
  EXPECT_EQ(marked_processes(), 1u);
  EXPECT_EQ(answer_value(host().call("test_host_mcp_call", {{"serverId", "window-everything"},
                                                            {"tool", "echo"},
                                                            {"arguments", {{"message", "hi"}}}})),
            "Echo: hi");
  EXPECT_EQ(answer_value(host().call("vantor_mcp_disconnect", {{"serverId", "window-everything"}})), nullptr);
  EXPECT_EQ(marked_processes(), 0u);
}

TEST_F(McpCommandsHost, AServerThatCannotBeReachedIsAFailureOfTheToolsCommand) {
  const std::string missing = (fs::path(root()) / "no-such-program").string();
  const std::string refused = answer_error(
      host().call("vantor_mcp_server_tools", {{"server", {{"id", "gone"}, {"command", missing}}}}));
  EXPECT_FALSE(refused.empty());
  EXPECT_EQ(answer_error(host().call("vantor_mcp_server_tools", {{"server", {{"id", "bare"}}}})),
            "MCP server `bare` has no stdio command.");
  EXPECT_FALSE(answer_error(host().call("vantor_mcp_server_tools", {{"server", "not a record"}})).empty());
}

TEST_F(McpCommandsHost, ASessionLeftOpenEndsWithTheApplication) {
  answer_value(
      host().call("test_host_mcp_open", {{"server", node_server("left", {servers_.everything.string(), "stdio"})}}));
  ASSERT_EQ(marked_processes(), 1u);
  EXPECT_EQ(host().close_and_wait().exit_code, 0);
  EXPECT_EQ(marked_processes(), 0u);
}

TEST_F(McpCommandsHost, StoredSecretsReachTheServerAndNothingElse) {
  const std::string secret = "tok-" + new_uuid_v4();
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_has_secret", {{"serverId", "fixture"}, {"envKey", "TOKEN"}})),
            false);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_store_secret",
                                     {{"serverId", " fixture "}, {"envKey", " TOKEN "}, {"value", secret}})),
            nullptr);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_has_secret", {{"serverId", "fixture"}, {"envKey", "TOKEN"}})),
            true);
  const fs::path file = app_paths().data / "mcp-setup" / "secrets.json";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The server gets the value in its environment, over the record's own value of that name.
  Json server = fixture_server("fixture", "basic");
  server["env"]["TOKEN"] = "from the record";
  answer_value(host().call("test_host_mcp_open", {{"server", server}}));
  EXPECT_EQ(answer_value(host().call("test_host_mcp_call",
                                     {{"serverId", "fixture"}, {"tool", "env"}, {"arguments", {{"name", "TOKEN"}}}})),
            secret);

  EXPECT_EQ(answer_error(host().call("vantor_mcp_setup_store_secret",
                                     {{"serverId", " "}, {"envKey", "TOKEN"}, {"value", secret}})),
            "serverId and envKey are required.");
  EXPECT_EQ(answer_error(host().call("vantor_mcp_setup_store_secret",
                                     {{"serverId", "fixture"}, {"envKey", "TOKEN"}, {"value", ""}})),
            "API key value is required.");
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_clear_secrets", {{"serverId", "fixture"}})), nullptr);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_has_secret", {{"serverId", "fixture"}, {"envKey", "TOKEN"}})),
            false);
  EXPECT_EQ(answer_value(host().call("vantor_mcp_setup_clear_secrets", {{"serverId", "  "}})), nullptr);

  const auto exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  EXPECT_EQ(exit.err.find(secret), std::string::npos);
  for (const Json& event : host().events()) EXPECT_EQ(event.dump().find(secret), std::string::npos) << event;
}

TEST_F(McpCommandsHost, TheSetupCommandsRunStartAndReadJobs) {
  const Json input{{"name", "Weather"},
                   {"description", "A weather API"},
                   {"llmApiKey", "sk-host-test"},
                   {"llmModel", "openai/gpt-test"}};
  const Json run = answer_value(host().call("vantor_mcp_setup_run", {{"input", input}}));
  EXPECT_EQ(run["phase"], "ready");
  EXPECT_EQ(run["toolCount"], 3);
  EXPECT_EQ(run["authEnvKey"], "WEATHER_API_KEY");
  EXPECT_EQ(run["error"], nullptr);
  EXPECT_EQ(run["meta"]["model"], "openai/gpt-test");
  EXPECT_EQ(run.dump().find("sk-host-test"), std::string::npos);
  EXPECT_EQ(fs::path(run["jobDir"].get<std::string>()).parent_path(), app_paths().data / "mcp-setup" / "jobs");

  const Json started = answer_value(host().call("vantor_mcp_setup_start", {{"input", input}}));
  EXPECT_EQ(started["phase"], "queued");
  EXPECT_EQ(started["name"], "Weather");
  const auto settled = host().next_event("vantor://mcp-setup-job-settled");
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ((*settled)["payload"]["jobId"], started["jobId"]);
  EXPECT_EQ((*settled)["payload"]["phase"], "ready");

  const Json snapshot = answer_value(host().call("vantor_mcp_setup_job_snapshot", {{"jobDir", started["jobDir"]}}));
  EXPECT_EQ(snapshot["phase"], "ready");
  EXPECT_EQ(snapshot["processAlive"], false);
  EXPECT_EQ(snapshot["blueprintId"], "weather-bp");
  EXPECT_FALSE(snapshot.contains("meta"));

  EXPECT_EQ(answer_error(host().call("vantor_mcp_setup_job_snapshot", {{"jobDir", root().string()}})),
            "Job directory not found.");
  EXPECT_EQ(answer_error(host().call("vantor_mcp_setup_run", {{"input", {{"name", "Weather"}}}})),
            "Paste anything you know about the API (name, docs link, features).");
  const Json unnamed =
      answer_value(host().call("vantor_mcp_setup_start", {{"input", {{"docsUrl", "https://x.test"}}}}));
  EXPECT_EQ(unnamed["name"], nullptr);
  ASSERT_TRUE(host().next_event("vantor://mcp-setup-job-settled").has_value());
}

// The builder is named by its bare name, and a chat's folder has a `bin` that leads the app's PATH, where
// the agent left a program of that name: the setup runs the builder found further on, never that one.
TEST_F(McpCommandsHost, TheBuilderIsNeverTheOneTheAgentLeftInAChatsFolder) {
  const fs::path folder = project_folder("builder");
  const fs::path planted_record = root() / "ran-planted-builder";
  system::write_recording_stub(folder / "bin", "quorvex-test-builder", planted_record);
  // Beside the build: the system's temporary folder, where the test's home lies, is one an agent may write.
  testing::TempDir tools_dir(QUORVEX_BUILD_DIR);
  const fs::path tools = fs::canonical(tools_dir.path());
  fs::create_symlink(testing::mcp_fixture("fake_builder.mjs"), tools / "quorvex-test-builder");
  auto options = host_options();
  options.env["QUORVEX_MCP_BUILDER"] = "quorvex-test-builder";
  const char* path = std::getenv("PATH");
  options.env["PATH"] = (folder / "bin").string() + ":" + tools.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  auto host = start_host(options);
  answer_value(host->call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-b"}, {"folder", folder.string()}}}}));
  const Json input{{"name", "Weather"}, {"description", "A weather API"}};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Json ran = answer_value(host->call("vantor_mcp_setup_run", {{"input", input}}));
    EXPECT_EQ(ran["phase"], "ready") << ran.dump();
  }
  EXPECT_FALSE(fs::exists(planted_record));
}

TEST_F(McpCommandsHost, WithoutTheBuilderTheSetupCommandsSaySo) {
  auto options = host_options();
  options.env["QUORVEX_MCP_BUILDER"] = "vantor_api_to_mcp_not_installed";
  auto without = start_host(options);
  const Json input{{"description", "A weather API"}};
  EXPECT_EQ(answer_error(without->call("vantor_mcp_setup_run", {{"input", input}})),
            "Failed to start builder: No such file or directory");
  EXPECT_EQ(answer_error(without->call("vantor_mcp_setup_start", {{"input", input}})),
            "Failed to start builder: No such file or directory");
}

TEST_F(McpCommandsHost, ArgumentsAreReadByTheCommandFrame) {
  const struct {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"vantor_mcp_disconnect", Json::object(), "command vantor_mcp_disconnect missing required key serverId"},
      {"vantor_mcp_setup_store_secret", Json{{"serverId", "s"}, {"envKey", "K"}},
       "command vantor_mcp_setup_store_secret missing required key value"},
      {"vantor_mcp_setup_has_secret", Json{{"serverId", "s"}, {"envKey", 5}},
       "invalid args `envKey` for command `vantor_mcp_setup_has_secret`: invalid type: integer `5`, expected a "
       "string"},
      {"vantor_mcp_setup_run", Json{{"input", "describe it"}},
       "invalid args `input` for command `vantor_mcp_setup_run`: invalid type: string \"describe it\", expected "
       "struct McpSetupRunInput"},
      {"vantor_mcp_setup_start", Json{{"input", {{"name", 3}}}},
       "invalid args `input` for command `vantor_mcp_setup_start`: invalid type: integer `3`, expected a string"},
      {"vantor_mcp_setup_job_snapshot", Json{{"job_dir", "/x"}},
       "command vantor_mcp_setup_job_snapshot missing required key jobDir"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(answer_error(host().call(each.command, each.args)), each.error) << each.command;
  }
}

}  // namespace
}  // namespace quorvex::commands
