// The mise-en-place side call's request: its one tool in both variants, the forced choice, the
// instruction texts and which messages go out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/loop/mise/mise_prompt.h"
#include "llm/context_slot_messages.h"
#include "records/record_json.h"

namespace quorvex::host_turn {
namespace {

using Messages = std::vector<llm::ProviderChatMessage>;

llm::ProviderChatMessage message(const std::string& role, const std::string& content) {
  return llm::new_chat_message(role, content);
}

llm::ProviderChatMessage map_seat(const std::string& content) {
  llm::ProviderChatMessage seat = message("system", content);
  seat.context_slot = llm::kWorkspaceMapSlot;
  return seat;
}

std::vector<std::string> shape(const Messages& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.role + ":" + m.content);
  return out;
}

TEST(MisePrompt, TheToolOffersTheFileListOnlyWithTheFileTree) {
  for (const bool files : {false, true}) {
    const Json tools = Json::array({records::to_json_value(build_mise_tool(files))});
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0]["type"], "function");
    const Json& function = tools[0]["function"];
    EXPECT_EQ(function["name"], "agent_mise_en_place");
    EXPECT_EQ(function["description"], "Record the user's outcome intent for this turn.");
    const Json& parameters = function["parameters"];
    EXPECT_EQ(parameters["type"], "object");
    EXPECT_EQ(parameters["additionalProperties"], false);
    const Json required = files ? Json::array({"user_expects", "ui_work", "files_to_load"})
                                : Json::array({"user_expects", "ui_work"});
    EXPECT_EQ(parameters["required"], required);
    EXPECT_EQ(parameters["properties"].contains("files_to_load"), files);
    EXPECT_EQ(parameters["properties"]["ui_work"]["enum"], Json::array({"existing", "new", "both", "not_applicable"}));
    EXPECT_EQ(parameters["properties"]["user_expects"]["description"].get<std::string>().size(), 89u);
    EXPECT_EQ(parameters["properties"]["ui_work"]["description"].get<std::string>().size(), 194u);
  }
  EXPECT_EQ(records::to_json_value(build_mise_tool(true))["function"]["parameters"]["properties"]["files_to_load"],
            (Json{{"type", "array"},
                  {"items", {{"type", "string"}}},
                  {"description", "File paths to look at to deliver the outcome. Empty if none."}}));
  EXPECT_EQ(records::to_json_value(build_mise_tool_choice()),
            (Json{{"type", "function"}, {"function", {{"name", "agent_mise_en_place"}}}}));
}

// The tool and the forced choice as the request sends them, byte for byte.
TEST(MisePrompt, TheToolAndTheChoiceKeepTheirText) {
  struct Case {
    bool offer_files;
    const char* text;
  };
  const Case cases[] = {{false, "[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\"],\"type\":\"object\"}},\"type\":\"function\"}]"}, {true, "[{\"function\":{\"description\":\"Record the user's outcome intent for this turn.\",\"name\":\"agent_mise_en_place\",\"parameters\":{\"additionalProperties\":false,\"properties\":{\"files_to_load\":{\"description\":\"File paths to look at to deliver the outcome. Empty if none.\",\"items\":{\"type\":\"string\"},\"type\":\"array\"},\"ui_work\":{\"description\":\"existing: match the surrounding visual language. new: a visual world that does not exist yet. both: inherit what exists and invent only the gap. not_applicable: no visual layer \xE2\x80\x94 pass through.\",\"enum\":[\"existing\",\"new\",\"both\",\"not_applicable\"],\"type\":\"string\"},\"user_expects\":{\"description\":\"What the user expects this turn \xE2\x80\x94 not the steps. A question or non-build turn is valid.\",\"type\":\"string\"}},\"required\":[\"user_expects\",\"ui_work\",\"files_to_load\"],\"type\":\"object\"}},\"type\":\"function\"}]"}};
  for (const Case& c : cases) {
    const Json tools = Json::array({records::to_json_value(build_mise_tool(c.offer_files))});
    EXPECT_EQ(to_json_text(tools).value(), c.text) << c.offer_files;
  }
  EXPECT_EQ(to_json_text(records::to_json_value(build_mise_tool_choice())).value(),
            R"({"function":{"name":"agent_mise_en_place"},"type":"function"})");
}

TEST(MisePrompt, InstructionTexts) {
  const std::string plain = mise_instruction_text(false);
  const std::string tree = mise_instruction_text(true);
  EXPECT_EQ(plain.size(), 664u);
  EXPECT_EQ(tree.size(), 783u);
  EXPECT_NE(plain.find("\nYou only see the last assistant message (if any) and this user message.\n"), std::string::npos);
  EXPECT_NE(tree.find("\nYou see the last assistant message (if any), this user message, and the current workspace file "
                      "tree.\n"),
            std::string::npos);
  EXPECT_EQ(plain.find("3. Propose"), std::string::npos);
  EXPECT_NE(tree.find("let it pass through.\n3. Propose the file paths we need to look at to deliver the outcome. Leave "
                      "blank if none.\n\nNo commentary. Call agent_mise_en_place."),
            std::string::npos);
  EXPECT_TRUE(plain.ends_with("\n\nNo commentary. Call agent_mise_en_place."));
}

TEST(MisePrompt, MessagesPerVariantAndConversation) {
  const MiseWorkspaceView map_view{" MAP ", "TREE", true};
  const MiseWorkspaceView tree_view{"  ", " TREE ", true};
  const MiseWorkspaceView blank_view{"", " ", true};
  const Messages chat = {message("system", "prompt"), message("assistant", " first reply "), message("user", "u1"),
                         map_seat(" seated map "), message("assistant", "  "), message("user", "u2")};
  const Messages no_reply = {message("system", "prompt"), message("user", "u1")};
  struct Case {
    const char* name;
    Messages conversation;
    MiseWorkspaceView view;
    bool file_tree;
    std::vector<std::string> expected;  // after the instruction
  };
  const std::vector<Case> cases = {
      {"plain, no reply", no_reply, map_view, false, {"user:Do it"}},
      {"plain, last non-blank reply", chat, map_view, false, {"assistant:first reply", "user:Do it"}},
      {"tree, map text", chat, map_view, true, {"system:MAP", "assistant:first reply", "user:Do it"}},
      {"tree, map seat", chat, tree_view, true, {"system:seated map", "assistant:first reply", "user:Do it"}},
      {"tree, folder tree", no_reply, tree_view, true, {"system:TREE", "user:Do it"}},
      {"tree, nothing", no_reply, blank_view, true, {"user:Do it"}},
  };
  for (const Case& c : cases) {
    const Messages messages = build_mise_prompt_messages(c.conversation, c.view, "Do it", c.file_tree);
    ASSERT_FALSE(messages.empty()) << c.name;
    EXPECT_EQ(messages[0].role, "system") << c.name;
    EXPECT_EQ(messages[0].content, mise_instruction_text(c.file_tree)) << c.name;
    std::vector<std::string> rest = shape(messages);
    rest.erase(rest.begin());
    EXPECT_EQ(rest, c.expected) << c.name;
    for (const auto& m : messages) EXPECT_FALSE(m.context_slot.has_value()) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
