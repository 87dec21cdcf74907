// A call that names its input wrongly, for every tool the model is offered: keys its schema does not list
// where the ones it asks for belong. No such call runs and answers as if asked for nothing; each is
// answered with an error that names the keys it gave and the ones its tool takes, and the same call with
// the right keys then runs as it always did.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agent/dispatch/dispatch_round_fixture.h"
#include "agent/dispatch/execute_agent_tool.h"
#include "agent/dispatch/misnamed_tool_input.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_result.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;

// A misspelling of a key as models make them: the singular of a plural, the plural of a singular.
std::string misspelt(const std::string& key) {
  if (key.size() > 1 && key.back() == 's') return key.substr(0, key.size() - 1);
  return key + "s";
}

// The schema of every declared tool whose input is a described record, with the inputs it lists.
struct DeclaredTool {
  std::string name;
  Json schema;
  const tools::ToolDeclaration* declaration;
};

std::vector<DeclaredTool> tools_with_inputs() {
  std::vector<DeclaredTool> found;
  for (const tools::ToolFamily* family : tools::agent_tool_list()) {
    for (const tools::ToolDeclaration& tool : family->tools) {
      if (tool.schema == nullptr || tool.fills_input == nullptr) continue;
      Json schema = tool.schema();
      if (!schema.contains("properties") || !schema["properties"].is_object() || schema["properties"].empty()) continue;
      found.push_back({std::string(tool.name), std::move(schema), &tool});
    }
  }
  return found;
}

// The call's arguments with every key the schema asks for (its required ones, else all it lists) misspelt
// into a key the tool does not take (another name its input reads is no misspelling).
Json misnamed_arguments(const DeclaredTool& tool) {
  const Json& schema = tool.schema;
  const auto takes = [&tool](const std::string& key) {
    return tool.schema["properties"].contains(key) ||
           (tool.declaration->fills_input != nullptr && tool.declaration->fills_input(key));
  };
  std::vector<std::string> keys;
  if (schema.contains("required") && schema["required"].is_array() && !schema["required"].empty()) {
    for (const Json& key : schema["required"]) keys.push_back(key.get<std::string>());
  } else {
    for (const auto& [key, value] : schema["properties"].items()) keys.push_back(key);
  }
  Json arguments = Json::object();
  for (const std::string& key : keys) {
    std::string wrong = misspelt(key);
    while (takes(wrong)) wrong += "_";
    arguments[wrong] = "x";
  }
  return arguments;
}

class MisnamedToolInput : public testing::DispatchRoundTest {
 protected:
  std::filesystem::path bind() {
    const auto folder = bind_chat("chat-1");
    put(folder / "a.txt", "alpha\n");
    return folder;
  }
};

TEST_F(MisnamedToolInput, EveryToolRefusesAMisnamedCallNamingWhatItGaveAndWhatItTakes) {
  bind();
  const std::vector<DeclaredTool> declared = tools_with_inputs();
  ASSERT_GE(declared.size(), 10u);
  std::set<std::string> seen;
  for (const DeclaredTool& tool : declared) {
    SCOPED_TRACE(tool.name);
    seen.insert(tool.name);
    const Json arguments = misnamed_arguments(tool);
    tracker_ = {};
    const auto out = run_round({call("c-" + tool.name, tool.name, arguments)});
    ASSERT_EQ(out.results.size(), 1u);
    ASSERT_EQ(out.receipts.size(), 1u);
    const Json& body = out.results[0].body;
    ASSERT_TRUE(body.contains("error")) << body.dump();
    const std::string error = body["error"].get<std::string>();
    for (const auto& [key, value] : arguments.items()) EXPECT_NE(error.find("`" + key + "`"), std::string::npos) << error;
    for (const auto& [key, value] : tool.schema["properties"].items()) {
      EXPECT_NE(error.find("`" + key + "`"), std::string::npos) << error;
    }
    EXPECT_EQ(error.rfind(tool.name, 0), 0u) << error;
    EXPECT_NE(out.receipts[0].status, "done");
  }
  EXPECT_TRUE(seen.contains("workspace_read_files"));
}

// The read the model asks for with `path`, under each of its names, reads as with `paths`; under a key the
// read does not take it is refused with the cause, and the sound call then reads.
TEST_F(MisnamedToolInput, AReadWithPathReadsAndOneWithAnotherKeyIsRefusedNamingPaths) {
  bind();
  for (const char* name : {"read_file", "workspace_read_files", "workspace.read_file", "read_files"}) {
    SCOPED_TRACE(name);
    tracker_ = {};
    const auto by_path = run_round({call("by-path", name, {{"path", "a.txt"}})});
    ASSERT_EQ(by_path.results.size(), 1u);
    EXPECT_EQ(by_path.receipts[0].status, "done");
    EXPECT_EQ(by_path.receipts[0].observation.value("summary", std::string()), "vovovedi inspected 1 file.");
    const auto wrong = run_round({call("wrong", name, {{"file", "a.txt"}})});
    ASSERT_EQ(wrong.results.size(), 1u);
    EXPECT_EQ(wrong.receipts[0].status, "error");
    EXPECT_EQ(wrong.results[0].body.value("error", std::string()),
              "workspace_read_files does not take `file`. It needs `paths`. Its inputs: `paths`. Call it again with "
              "those names.");
    const auto right = run_round({call("right", name, {{"paths", {"a.txt"}}})});
    ASSERT_EQ(right.results.size(), 1u);
    EXPECT_EQ(right.receipts[0].status, "done");
    EXPECT_EQ(right.receipts[0].observation.value("summary", std::string()), "vovovedi inspected 1 file.");
  }
}

// What the model may add beside its input runs as before; so do calls without arguments.
TEST_F(MisnamedToolInput, ExtraKeysBesideTheInputAndEmptyArgumentsRunAsBefore) {
  const tools::ToolDeclaration* read = tools::find_tool_declaration("workspace_read_files");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(misnamed_tool_input(*read, Json{{"paths", {"a.txt"}}, {"reason", "look"}}), std::nullopt);
  EXPECT_EQ(misnamed_tool_input(*read, Json::object()), std::nullopt);
  EXPECT_EQ(misnamed_tool_input(*read, Json::array({"a.txt"})), std::nullopt);
  EXPECT_EQ(misnamed_tool_input(*read, Json{{"paths", Json::array()}}), std::nullopt);
  EXPECT_NE(misnamed_tool_input(*read, Json{{"file", "a.txt"}, {"reason", "look"}}), std::nullopt);
  // One input it takes, beside keys it does not: the tool answers for the rest.
  EXPECT_EQ(misnamed_tool_input(*read, Json{{"file", "a.txt"}, {"paths", Json::array()}}), std::nullopt);
  EXPECT_EQ(misnamed_tool_input(*read, Json{{"path", "a.txt"}}), std::nullopt);
}

}  // namespace
}  // namespace quorvex::dispatch
