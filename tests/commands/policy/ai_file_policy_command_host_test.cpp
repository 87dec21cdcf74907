// Storing a workspace's AI file policy through the test host, as the window does, and the workspace
// tools keeping to it: what it hides stays hidden, also through "." and ".." detours and after the
// file is damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "paths/brain_paths.h"
#include "support/files.h"
#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

class AiFilePolicyCommandHost : public testing::HostTest {};

Json read_files(const Json& paths) {
  return Json{{"name", "workspace.read_files"}, {"args", {{"paths", paths}}}, {"run", {{"threadId", "chat"}}}};
}

TEST_F(AiFilePolicyCommandHost, SetsThePolicyTheToolsKeepTo) {
  testing::TestHostProcess& host = this->host();
  const fs::path folder = project_folder("project");
  std::ofstream(folder / "file.txt") << "a file";
  fs::create_directories(folder / "src" / "secret");
  std::ofstream(folder / "src" / "secret" / "key.txt") << "key";
  std::ofstream(folder / "src" / "open.txt") << "open";
  const fs::path policy_file = *paths::workspace_brain_data_dir(app_paths(), folder) / "ai-file-policy.json";

  // A policy without either list stores two empty ones; a root that is no folder writes nothing.
  EXPECT_EQ(answer_value(host.call("vantor_set_ai_file_policy",
                                   Json{{"workspaceRootPath", " " + folder.string() + " "}, {"policy", Json::object()}})),
            Json(nullptr));
  EXPECT_EQ(*read_text_file(policy_file), R"({"hiddenPaths":[],"editBlockedPaths":[]})");
  for (const fs::path& root : {folder / "file.txt", folder / "missing"}) {
    EXPECT_EQ(answer_error(host.call("vantor_set_ai_file_policy",
                                     Json{{"workspaceRootPath", root.string()}, {"policy", {{"hiddenPaths", {"x"}}}}})),
              "workspaceRootPath is not a folder.");
  }
  EXPECT_EQ(*read_text_file(policy_file), R"({"hiddenPaths":[],"editBlockedPaths":[]})");
  EXPECT_EQ(answer_error(host.call("vantor_set_ai_file_policy",
                                   Json{{"workspaceRootPath", folder.string()}, {"policy", {{"hiddenPaths", "x"}}}})),
            "invalid args `policy` for command `vantor_set_ai_file_policy`: invalid type: string \"x\", expected a "
            "sequence");

  EXPECT_EQ(answer_value(host.call("vantor_set_ai_file_policy",
                                   Json{{"workspaceRootPath", folder.string()},
                                        {"policy", {{"hiddenPaths", {"src\\secret\\"}}, {"editBlockedPaths", {"src"}}}}})),
            Json(nullptr));
  EXPECT_EQ(*read_text_file(policy_file), R"({"hiddenPaths":["src\\secret\\"],"editBlockedPaths":["src"]})");

  answer_value(
      host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat"}, {"folder", folder.string()}}}}));
  const char* hidden_forms[] = {"src/secret/key.txt", "src/./secret/key.txt", "src/x/../secret/key.txt"};
  auto expect_hidden = [&] {
    for (const char* path : hidden_forms) {
      EXPECT_EQ(answer_error(host.call("vantor_run_tool", read_files(Json::array({path})))), "Hidden from the agent by the user.")
          << path << "\n" << host.stderr_text();
    }
  };
  expect_hidden();
  EXPECT_EQ(answer_value(host.call("vantor_run_tool", read_files(Json::array({"src/open.txt"}))))["observation"]
                ["blocks"][0]["content"],
            "open");

  // A damaged policy file does not let the hidden files out: the last readable policy holds.
  std::ofstream(policy_file, std::ios::trunc) << "{\"hiddenPaths\": [";
  expect_hidden();
  EXPECT_EQ(answer_value(host.call("vantor_run_tool", read_files(Json::array({"src/open.txt"}))))["observation"]
                ["blocks"][0]["content"],
            "open");
  // The query leaves the hidden file out and says why the policy could not be read.
  const Json query = answer_value(host.call(
      "vantor_run_tool",
      Json{{"name", "workspace.query"}, {"args", {{"query", "key open"}}}, {"run", {{"threadId", "chat"}}}}));
  const Json& observation = query["observation"];
  EXPECT_EQ(std::find(observation["paths"].begin(), observation["paths"].end(), "/src/secret/key.txt"),
            observation["paths"].end())
      << query.dump();
  EXPECT_NE(observation.value("policyProblem", "").find("could not be read"), std::string::npos) << query.dump();
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
