// The read-files tool through the dispatcher on a real bound folder: the bodies of the files read,
// misses, paths that leave the folder, and the result and receipt of each call.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;

class ReadFilesArmTest : public testing::DispatchRoundTest {
 protected:
  void SetUp() override {
    folder_ = bind_chat("chat-1");
    put(folder_ / "src/app.ts", "export const answer = 42;\n");
    put(folder_ / "README.md", "# Shop\n");
  }
  std::filesystem::path folder_;
};

TEST_F(ReadFilesArmTest, ReadsTheBodiesAndCountsTheMisses) {
  const Json args{{"paths", {" src/app.ts ", "README.md", "nope.ts", "src/app.ts"}}};
  const auto out = run_round({call("r1", "read_file", args)});
  ASSERT_EQ(out.results.size(), 1u);
  ASSERT_EQ(out.receipts.size(), 1u);
  const Json result = tools::tool_result_json(out.results[0]);
  EXPECT_EQ(result,
            (Json{{"id", "r1"},
                  {"name", "read_file"},
                  {"transportToolCallId", "transport-r1"},
                  {"emittedArguments", args},
                  {"wireKind", "inspect"},
                  {"inspectPaths", {"src/app.ts", "README.md", "nope.ts"}}}));

  const Json receipt = tools::tool_receipt_json(out.receipts[0]);
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Inspected");
  EXPECT_EQ(receipt["name"], "read_file");
  EXPECT_EQ(receipt["args"], args);
  EXPECT_EQ(receipt["wireKind"], "inspect");
  EXPECT_EQ(receipt["metadata"], (Json{{"workspaceRuntime", true}, {"wireKind", "inspect"}}));
  EXPECT_FALSE(receipt.contains("error"));
  const std::string text = receipt["result"].get<std::string>();
  EXPECT_NE(text.find("FILE INSPECTED: README.md"), std::string::npos) << text;
  EXPECT_NE(text.find("FILE INSPECTED: nope.ts\n\nNo such file exists."), std::string::npos) << text;
  // The bodies travel in the observation's blocks, path by path as the arguments list them.
  const Json& observation = receipt["observation"];
  std::vector<std::pair<std::string, std::string>> bodies;
  for (const Json& block : observation["blocks"]) bodies.emplace_back(block["path"], block["content"]);
  EXPECT_EQ(bodies, (std::vector<std::pair<std::string, std::string>>{{"src/app.ts", "export const answer = 42;"},
                                                                      {"README.md", "# Shop"},
                                                                      {"src/app.ts", "export const answer = 42;"}}));
  EXPECT_EQ(observation["matchCount"], 3);
  EXPECT_EQ(observation["missCount"], 1);
  EXPECT_EQ(observation["missPaths"], Json::array({"nope.ts"}));
  EXPECT_EQ(observation["summary"], "vovovedi inspected 3 files; 1 path returned 0.");
}

TEST_F(ReadFilesArmTest, FailuresAreTheCallsErrorAndPathsComeFromTheArguments) {
  const std::string outside = (base_ / "secret.txt").string();
  put(outside, "do not read");
  struct Case {
    const char* name;
    Json arguments;
    std::string error;  // empty: the read is done
    Json inspect_paths;
    std::string text;  // the receipt's text
  };
  const Case cases[] = {
      {"workspace_read_files", {{"paths", {"../secret.txt"}}}, "Path cannot escape the workspace.",
       {"../secret.txt"}, ""},
      {"read", {{"paths", {outside}}}, "Path cannot escape the workspace: `" + outside + "`", {outside}, ""},
      {"files.read_files", Json::object(), "", Json::array(), "workspace.read_files received no paths."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "c" + std::to_string(++n);
    const auto out = run_round({call(id, c.name, c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << c.name;
    const Json result = tools::tool_result_json(out.results[0]);
    const Json receipt = tools::tool_receipt_json(out.receipts[0]);
    EXPECT_EQ(result["wireKind"], "inspect") << c.name;
    EXPECT_EQ(result["inspectPaths"], c.inspect_paths) << c.name;
    if (c.error.empty()) {
      EXPECT_FALSE(result.contains("error")) << c.name;
      EXPECT_EQ(receipt["status"], "done") << c.name;
      EXPECT_EQ(receipt["result"], c.text) << c.name;
    } else {
      EXPECT_EQ(result["error"], c.error) << c.name;
      EXPECT_EQ(receipt["status"], "error") << c.name;
      EXPECT_EQ(receipt["label"], "Inspect failed") << c.name;
      EXPECT_EQ(receipt["error"], c.error) << c.name;
      EXPECT_EQ(receipt["observation"], (Json{{"kind", c.name}, {"summary", c.error}})) << c.name;
    }
  }
  // The read takes `paths` (or `path`): a call that names them otherwise is refused with that cause, before it runs.
  const auto misnamed = run_round({call("c-file", "workspace.read_file", {{"file", "README.md"}})});
  ASSERT_EQ(misnamed.results.size(), 1u);
  const Json receipt = tools::tool_receipt_json(misnamed.receipts[0]);
  EXPECT_EQ(receipt["status"], "error");
  EXPECT_EQ(receipt["error"],
            "workspace_read_files does not take `file`. It needs `paths`. Its inputs: `paths`. Call it again with "
            "those names.");
}

TEST_F(ReadFilesArmTest, AFolderThatIsGoneFailsTheRead) {
  std::filesystem::remove_all(folder_);
  const auto out = run_round({call("r1", "workspace_read_files", {{"paths", {"README.md"}}})});
  ASSERT_EQ(out.receipts.size(), 1u);
  EXPECT_EQ(out.receipts[0].status, "error");
  EXPECT_EQ(out.results[0].body["error"], out.receipts[0].error);
  EXPECT_FALSE(out.results[0].body["error"].get<std::string>().empty());
}

}  // namespace
}  // namespace quorvex::dispatch
