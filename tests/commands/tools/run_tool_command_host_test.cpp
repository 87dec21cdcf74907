// Running a workspace tool for a chat through the test host: the chat's binding is checked before
// any tool runs, only the live-lane workspace tools are served, and they answer from the chat's
// real folder and its index.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

Json run_tool_args(const std::string& name, const Json& run) {
  return Json{{"name", name}, {"args", Json::object()}, {"run", run}};
}

class RunToolCommandHost : public testing::HostTest {};

TEST_F(RunToolCommandHost, TheChatMustBeBoundAndTheToolALiveLaneOne) {
  testing::TestHostProcess& host = this->host();
  const fs::path folder = project_folder("project");

  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("workspace.read_files", Json::object()))),
            "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(
      answer_error(host.call("vantor_run_tool", run_tool_args("workspace.read_files", {{"threadId", "  "}}))),
      "Tool I/O requires threadId (chat lane bind).");
  EXPECT_EQ(answer_error(
                host.call("vantor_run_tool", run_tool_args("workspace.read_files", {{"threadId", " t1 "}}))),
            "Chat `t1` has no folder bind. Bind the chat before tool I/O.");

  answer_value(
      host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "t1"}, {"folder", folder.string()}}}}));
  EXPECT_EQ(answer_error(host.call("vantor_run_tool", run_tool_args("shell.run", {{"threadId", "t1"}}))),
            "tool_executor: unsupported tool 'shell.run'. Live lane: workspace.query, workspace.read_files.");
  EXPECT_EQ(
      answer_error(host.call("vantor_run_tool", Json{{"name", "workspace.query"}, {"run", Json::object()}})),
      "command vantor_run_tool missing required key args")
      << host.stderr_text();
}

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

Json tool_call(const std::string& name, const Json& args, const Json& run) {
  return Json{{"name", name}, {"args", args}, {"run", run}};
}

TEST_F(RunToolCommandHost, TheWorkspaceToolsAnswerFromTheBoundFolder) {
  testing::TestHostProcess& host = this->host();
  const fs::path folder = project_folder("shop");
  testing::TempDir outside_dir;
  const fs::path outside = fs::canonical(outside_dir.path());
  write_file(folder / "src" / "cart_checkout.ts",
             "export function checkoutCart(cart) {\r\n  return cart;\r\n}\r\n");
  write_file(folder / "src" / "cart_total.ts", "export function cartTotal(cart) { return 0; }");
  write_file(folder / "src" / "banner.ts", "export const banner = 'welcome';\n");
  write_file(folder / "private" / "cart_keys.ts", "export const cartKeys = ['k'];\n");
  write_file(outside / "secret.txt", "outside secret\n");
  fs::create_symlink(outside / "secret.txt", folder / "src" / "leak.txt");
  auto policy_folder = paths::workspace_brain_data_dir(app_paths(), folder);
  ASSERT_TRUE(policy_folder.ok());
  write_file(*policy_folder / "ai-file-policy.json", R"({"hiddenPaths": ["private"]})");
  answer_value(host.call("vantor_chat_lane_bind",
                         Json{{"request", {{"chatId", "shop-chat"}, {"folder", folder.string()}}}}));
  const Json run{{"threadId", "shop-chat"}};

  // Ranked matches from the index (built on first use), the hidden file left out.
  const Json query =
      answer_value(host.call("vantor_run_tool", tool_call("workspace.query", {{"query", "cart"}}, run)));
  EXPECT_EQ(query["observation"]["kind"], "workspace.query");
  EXPECT_EQ(query["observation"]["searchedFileCount"], 4) << query.dump();
  const Json paths = query["observation"]["paths"];
  ASSERT_EQ(paths.size(), 2u) << query.dump();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/src/cart_checkout.ts"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/src/cart_total.ts"), paths.end());
  EXPECT_EQ(query["text"].get<std::string>().rfind("━━━ BEST MATCHES ━━━\n", 0), 0u) << query["text"];
  EXPECT_FALSE(query.contains("error"));
  EXPECT_TRUE(fs::exists(*paths::workspace_brain_dir(app_paths(), folder) / "workspace-blocks.sqlite"));

  // File bodies (CRLF lines and a missing final line feed kept apart from the block text) and misses.
  const Json read = answer_value(
      host.call("vantor_run_tool",
                tool_call("workspace.read_files",
                          {{"paths", Json::array({"src/cart_checkout.ts", "src/gone.ts", "src"})}}, run)));
  const Json& observation = read["observation"];
  EXPECT_EQ(observation["summary"], "vovovedi inspected 1 file; 2 paths returned 0.");
  EXPECT_EQ(observation["missPaths"], Json::array({"src/gone.ts", "src"}));
  ASSERT_EQ(observation["blocks"].size(), 1u);
  EXPECT_EQ(observation["blocks"][0]["content"], "export function checkoutCart(cart) {\n  return cart;\n}");
  EXPECT_EQ(observation["inspections"][0]["line_count"], 3);
  EXPECT_EQ(observation["inspections"][1]["reason"], "no_such_file");
  EXPECT_EQ(observation["inspections"][2]["reason"], "directory");
  EXPECT_EQ(
      read["text"],
      "FILE INSPECTED: src/cart_checkout.ts\nLine count: 3\n\n---\n\nFILE INSPECTED: src/gone.ts\n\nNo such "
      "file exists.\n\n---\n\nFILE INSPECTED: src\n\nPath is a directory, not a file.");

  // A hidden path, a path that climbs out, a link that leads outside and an absolute path elsewhere
  // fail the whole call.
  const struct {
    Json paths;
    std::string error;
  } refused[] = {
      {Json::array({"src/cart_total.ts", "private/cart_keys.ts"}), "Hidden from the agent by the user."},
      {Json::array({"src/../../secret.txt"}), "Path cannot escape the workspace."},
      {Json::array({"src/leak.txt"}), "Path cannot escape the workspace."},
      {Json::array({(outside / "secret.txt").string()}),
       "Path cannot escape the workspace: `" + (outside / "secret.txt").string() + "`"},
  };
  for (const auto& each : refused) {
    EXPECT_EQ(answer_error(host.call("vantor_run_tool",
                                     tool_call("workspace.read_files", {{"paths", each.paths}}, run))),
              each.error)
        << each.paths.dump();
  }

  // A file the user attached to the turn may be read where it lies.
  Json attached_run = run;
  attached_run["attachedPaths"] = Json::array({(outside / "secret.txt").string()});
  const Json attached = answer_value(
      host.call("vantor_run_tool",
                tool_call("workspace.read_files",
                          {{"paths", Json::array({(outside / "secret.txt").string()})}}, attached_run)));
  EXPECT_EQ(attached["observation"]["blocks"][0]["content"], "outside secret");
}

}  // namespace
}  // namespace quorvex::commands
