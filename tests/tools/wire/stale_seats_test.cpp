// Unseating expired file seats from the earlier tool messages and the calls that asked for them.

#include "tools/wire/stale_seats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools::wire {
namespace {

std::string stale_block(std::string_view path) {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n```ts\nbody of " + std::string(path) +
         "\n```\n###### END FILE";
}

llm::ProviderChatMessage stale_tool_message(std::string call_id, std::string content, Json map) {
  llm::ProviderChatMessage message = llm::new_tool_result_message(call_id, std::move(content));
  message.metadata = std::move(map);
  return message;
}

llm::ProviderChatMessage stale_assistant_call(std::string call_id, std::string name, std::string arguments) {
  llm::ProviderToolCall call;
  call.id = std::move(call_id);
  call.function.name = std::move(name);
  call.function.arguments = std::move(arguments);
  return llm::new_assistant_tool_calls_message("", {call});
}

// A read call of a.ts and b.ts, and an edit call of a.ts and c.ts.
std::vector<llm::ProviderChatMessage> conversation() {
  return {
      llm::new_user_message("go"),
      stale_assistant_call("read_1", "files_read", R"({"paths":["a.ts","b.ts"]})"),
      stale_tool_message("read_1", stale_block("a.ts") + "\n\n" + stale_block("b.ts"), Json{{"a.ts", "v1"}, {"b.ts", "v2"}}),
      stale_assistant_call("edit_1", " files.make_edits ",
                     R"({"edits":[{"path":"a.ts","find":"x","replace":"y"},{"path":"c.ts","find":"p","replace":"q"}]})"),
      stale_tool_message("edit_1", "Edited Successfully.\n\n" + stale_block("a.ts") + "\n\n" + stale_block("c.ts"),
                   Json{{"a.ts", "v3"}, {"c.ts", "v4"}}),
  };
}

TEST(StaleSeats, BlankOrUnseatedStalePathsChangeNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> stale;
  };
  const Case cases[] = {
      {"no paths", {}},
      {"blank paths", {"", "  ", "/"}},
      {"paths no message seats", {"d.ts", "src/a.ts"}},
  };
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = conversation();
    EXPECT_FALSE(unseat_stale_paths(messages, c.stale)) << c.name;
    const std::vector<llm::ProviderChatMessage> original = conversation();
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i].content, original[i].content) << c.name;
      EXPECT_EQ(messages[i].metadata, original[i].metadata) << c.name;
      if (messages[i].tool_calls) {
        EXPECT_EQ(messages[i].tool_calls->front().function.arguments,
                  original[i].tool_calls->front().function.arguments)
            << c.name;
      }
    }
  }
}

TEST(StaleSeats, CutsStaleBlocksAndRewritesTheCallsThatAskedForThem) {
  struct Case {
    std::string name;
    std::vector<std::string> stale;
    std::string read_content;
    Json read_map;
    std::string read_arguments;
    std::string edit_content;
    Json edit_map;
    std::string edit_arguments;
  };
  const std::string untouched_read = stale_block("a.ts") + "\n\n" + stale_block("b.ts");
  const std::string untouched_edit = "Edited Successfully.\n\n" + stale_block("a.ts") + "\n\n" + stale_block("c.ts");
  const Case cases[] = {
      {"only the read's b.ts, spelled unnormalised",
       {"\\b.ts"},
       stale_block("a.ts"),
       Json{{"a.ts", "v1"}},
       R"({"paths":["/a.ts"]})",
       untouched_edit,
       Json{{"a.ts", "v3"}, {"c.ts", "v4"}},
       R"({"edits":[{"path":"a.ts","find":"x","replace":"y"},{"path":"c.ts","find":"p","replace":"q"}]})"},
      {"a.ts from both calls",
       {"a.ts", ""},
       stale_block("b.ts"),
       Json{{"b.ts", "v2"}},
       R"({"paths":["/b.ts"]})",
       "Edited Successfully.\n\n" + stale_block("c.ts"),
       Json{{"c.ts", "v4"}},
       R"({"edits":[{"find":"p","path":"c.ts","replace":"q"}]})"},
      {"every seated path",
       {"a.ts", "b.ts", "/c.ts"},
       "",
       Json::object(),
       R"({"paths":[]})",
       "Edited Successfully.",
       Json::object(),
       R"({"edits":[]})"},
  };
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = conversation();
    EXPECT_TRUE(unseat_stale_paths(messages, c.stale)) << c.name;
    EXPECT_EQ(messages[2].content, c.read_content) << c.name;
    EXPECT_EQ(messages[2].metadata, c.read_map) << c.name;
    EXPECT_EQ(messages[1].tool_calls->front().function.arguments, c.read_arguments) << c.name;
    EXPECT_EQ(messages[4].content, c.edit_content) << c.name;
    EXPECT_EQ(messages[4].metadata, c.edit_map) << c.name;
    EXPECT_EQ(messages[3].tool_calls->front().function.arguments, c.edit_arguments) << c.name;
    EXPECT_EQ(messages[0].content, "go") << c.name;
  }
}

TEST(StaleSeats, FileEditToolsAreRecognisedByName) {
  struct Case {
    std::string name;
    std::string arguments;
  };
  // Every file-edit tool keeps only the edits of the kept path; anything else gets its "paths" set to the
  // kept paths in their normal form.
  const std::string edit_args = R"({"edits":[{"path":"a.ts"},{"path":"b.ts"}],"paths":["a.ts","b.ts"]})";
  const Case cases[] = {
      {"files_make_edits", R"({"edits":[{"path":"a.ts"}],"paths":["a.ts","b.ts"]})"},
      {"files.create_new", R"({"edits":[{"path":"a.ts"}],"paths":["a.ts","b.ts"]})"},
      {"files_prepend_or_append_to_exact_match_text", R"({"edits":[{"path":"a.ts"}],"paths":["a.ts","b.ts"]})"},
      {"workspace.read_files", R"({"edits":[{"path":"a.ts"},{"path":"b.ts"}],"paths":["/a.ts"]})"},
  };
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = {
        stale_assistant_call("call_1", c.name, edit_args),
        stale_tool_message("call_1", stale_block("a.ts") + "\n\n" + stale_block("b.ts"), Json{{"a.ts", "v1"}, {"b.ts", "v2"}}),
    };
    EXPECT_TRUE(unseat_stale_paths(messages, {"b.ts"})) << c.name;
    EXPECT_EQ(messages[0].tool_calls->front().function.arguments, c.arguments) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
