#include "agent/turn/rounds/file_reseating.h"

#include <gtest/gtest.h>

#include "agent/tools/shared/change_summary/change_summary.h"

namespace quorvex::turn {
namespace {

namespace receipt = tools::wire::receipt;
using Paths = std::vector<std::string>;

std::string block(std::string_view path, std::string_view body = "x") {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n```ts\n" + std::string(body) + "\n```\n###### END FILE";
}

llm::ProviderChatMessage assistant_calls(std::vector<std::pair<std::string, std::string>> calls) {
  std::vector<llm::ProviderToolCall> tool_calls;
  for (auto& [id, arguments] : calls) {
    llm::ProviderToolCall call;
    call.id = id;
    call.function = {"workspace_read_files", arguments};
    tool_calls.push_back(std::move(call));
  }
  return llm::new_assistant_tool_calls_message("", std::move(tool_calls));
}

llm::ProviderChatMessage tool_message(std::string id, std::string content, Json seats = Json()) {
  auto message = llm::new_tool_result_message(id, std::move(content));
  if (!seats.is_null()) message.metadata = std::move(seats);
  return message;
}

class FileReseating : public ::testing::Test {
 protected:
  // c-read reads a.ts and b.ts; c-edit edited a.ts and c.ts; c-only edited a.ts alone.
  void SetUp() override {
    messages = {
        assistant_calls({{"c-read", R"({"paths":["a.ts","b.ts"]})"}}),
        tool_message("c-read", block("a.ts", "old a") + "\n\n" + block("b.ts", "b"), {{"/a.ts", "v1"}, {"/b.ts", "v1"}}),
        assistant_calls({{"c-edit", R"({"edits":[{"path":"a.ts","content":"A"},{"path":"c.ts","content":"C"}]})"},
                         {"c-only", R"({"edits":[{"path":"a.ts"}]})"}}),
        tool_message("c-edit", block("a.ts", "A") + "\n\n" + block("c.ts", "C"), {{"/a.ts", "v2"}, {"/c.ts", "v1"}}),
        tool_message("c-only", "Edited a.ts", Json::object()),
    };
    calls = {{"c-read", {receipt::ReadIntoCurrentVersions{{"/a.ts", "/b.ts"}}}},
             {"c-edit", {receipt::Edited{{"/a.ts", "/c.ts"}}}},
             {"c-only", {receipt::Edited{{"/a.ts"}}}}};
  }
  std::vector<llm::ProviderChatMessage> messages;
  CallsById calls;
};

TEST_F(FileReseating, NothingToDoWithoutPaths) {
  const auto before = messages;
  EXPECT_TRUE(reseat_files_after_tool_round(messages, calls, {}, {}, true).empty());
  EXPECT_EQ(messages[1].content, before[1].content);
}

TEST_F(FileReseating, SeatedModeHangsReadsAndRewritesEdits) {
  const auto superseded = reseat_files_after_tool_round(messages, calls, {"\\a.ts"}, {}, true);
  EXPECT_EQ(superseded, (std::set<std::string>{"c-only"}));
  // The read stays, its stale block a reference.
  EXPECT_NE(messages[1].content.find("[Superseded by newer version below]"), std::string::npos);
  EXPECT_EQ(messages[1].content.find("old a"), std::string::npos);
  EXPECT_EQ(*messages[1].metadata, Json({{"/b.ts", "v1"}}));
  // The edit keeps only c.ts: its arguments, its text and its map.
  EXPECT_EQ(messages[2].tool_calls->at(0).function.arguments, R"({"edits":[{"content":"C","path":"c.ts"}]})");
  EXPECT_EQ(messages[3].content.find("sourceFile: a.ts"), std::string::npos);
  EXPECT_NE(messages[3].content.find("sourceFile: c.ts"), std::string::npos);
  EXPECT_EQ(*messages[3].metadata, Json({{"/c.ts", "v1"}}));
  EXPECT_EQ(tools::render_change_summary_for_call("c-edit", calls, {}), "\u2713 Edited: /c.ts");
}

TEST_F(FileReseating, DepositModeRewritesReads) {
  const auto superseded = reseat_files_after_tool_round(messages, calls, {"a.ts"}, {}, false);
  EXPECT_EQ(superseded, (std::set<std::string>{"c-only"}));
  EXPECT_EQ(messages[0].tool_calls->at(0).function.arguments, R"({"paths":["/b.ts"]})");
  EXPECT_EQ(messages[1].content, "\u2713 Read into CURRENT VERSIONS: /b.ts");
  EXPECT_EQ(tools::render_change_summary_for_call("c-read", calls, {}), "\u2713 Read into CURRENT VERSIONS: /b.ts");
}

TEST_F(FileReseating, ReleasedReadsFollowTheSeatsTheMessagesCarry) {
  // Deposit mode never looks at released reads.
  EXPECT_TRUE(reseat_file_results(messages, calls, {"b.ts"}, false).empty());
  // c-read seats a.ts and b.ts: releasing b.ts rewrites it to a.ts; c-only seats nothing and is never touched.
  const auto superseded = reseat_files_after_tool_round(messages, calls, {}, {"b.ts", "c.ts"}, true);
  EXPECT_EQ(superseded, (std::set<std::string>{}));
  EXPECT_EQ(*messages[1].metadata, Json({{"/a.ts", "v1"}}));
  EXPECT_EQ(messages[1].content.find("sourceFile: b.ts"), std::string::npos);
  EXPECT_EQ(*messages[3].metadata, Json({{"/a.ts", "v2"}}));
  EXPECT_EQ(messages[4].content, "Edited a.ts");
  EXPECT_EQ(reseat_file_results(messages, calls, {"/a.ts"}, true), (std::set<std::string>{"c-read", "c-edit"}));
}

}  // namespace
}  // namespace quorvex::turn
