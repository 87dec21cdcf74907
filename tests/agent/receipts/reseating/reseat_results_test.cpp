// Re-seating earlier read and edit results to the files that stay in the conversation.

#include "agent/receipts/reseating/reseat_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools::wire {
namespace {

std::string block(std::string_view path) {
  return "###### FILE\nsourceFile: " + std::string(path) + "\n```ts\nbody of " + std::string(path) +
         "\n```\n###### END FILE";
}

llm::ProviderChatMessage tool_message(std::string call_id, std::string content, Json map) {
  llm::ProviderChatMessage message = llm::new_tool_result_message(call_id, std::move(content));
  message.metadata = std::move(map);
  return message;
}

llm::ProviderChatMessage assistant_call(std::string call_id, std::string name, std::string arguments) {
  llm::ProviderToolCall call;
  call.id = std::move(call_id);
  call.function.name = std::move(name);
  call.function.arguments = std::move(arguments);
  return llm::new_assistant_tool_calls_message("", {call});
}

// A read call of a.ts and b.ts, and another read call of b.ts that must never change.
std::vector<llm::ProviderChatMessage> read_conversation() {
  return {
      assistant_call("read_1", "workspace.read_files", "{ \"paths\": [\"a.ts\", \"b.ts\"] }"),
      tool_message("read_1", block("a.ts") + "\n\n" + block("b.ts"), Json{{"a.ts", "v1"}, {"b.ts", "v2"}}),
      assistant_call("read_2", "workspace.read_files", "{ \"paths\": [\"b.ts\"] }"),
      tool_message("read_2", block("b.ts"), Json{{"b.ts", "v2"}}),
  };
}

void expect_other_call_untouched(const std::vector<llm::ProviderChatMessage>& messages, const std::string& name) {
  EXPECT_EQ(messages[2].tool_calls->front().function.arguments, "{ \"paths\": [\"b.ts\"] }") << name;
  EXPECT_EQ(messages[3].content, block("b.ts")) << name;
  EXPECT_EQ(messages[3].metadata, (Json{{"b.ts", "v2"}})) << name;
}

TEST(ReseatResults, ReadResultsSpeakOnlyOfTheKeptFiles) {
  struct Case {
    std::string name;
    std::vector<std::string> kept;
    bool hung;
    std::string content;
    std::string arguments;
    std::optional<Json> map;
  };
  const Case cases[] = {
      {"hung, one kept", {"a.ts"}, true, block("a.ts"), R"({"paths":["a.ts"]})", Json{{"a.ts", "v1"}}},
      {"hung, both kept", {"b.ts", "a.ts"}, true, block("a.ts") + "\n\n" + block("b.ts"),
       R"({"paths":["b.ts","a.ts"]})", Json{{"a.ts", "v1"}, {"b.ts", "v2"}}},
      {"hung, kept file without a block", {"c.ts"}, true, "Inspect produced no file body.",
       R"({"paths":["c.ts"]})", std::nullopt},
      {"receipt text, one kept", {"a.ts"}, false, "✓ Read into CURRENT VERSIONS: a.ts", R"({"paths":["a.ts"]})",
       Json{{"a.ts", "v1"}}},
      {"receipt text, two kept", {"src/b.ts", "a.ts"}, false, "✓ Read into CURRENT VERSIONS: src/b.ts, a.ts",
       R"({"paths":["src/b.ts","a.ts"]})", Json{{"a.ts", "v1"}}},
  };
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = read_conversation();
    reseat_read_results(messages, "read_1", c.kept, c.hung);
    EXPECT_EQ(messages[0].tool_calls->front().function.arguments, c.arguments) << c.name;
    EXPECT_EQ(messages[1].content, c.content) << c.name;
    EXPECT_EQ(messages[1].metadata, c.map) << c.name;
    expect_other_call_untouched(messages, c.name);
  }
}

TEST(ReseatResults, ReadCallWithoutToolMessageOnlyRewritesItsArguments) {
  std::vector<llm::ProviderChatMessage> messages = {
      assistant_call("read_1", "workspace.read_files", R"({"paths":["a.ts","b.ts"],"arguments":{"mode":"x"}})"),
  };
  reseat_read_results(messages, "read_1", {"a.ts"}, true);
  EXPECT_EQ(messages[0].tool_calls->front().function.arguments, R"({"arguments":{"mode":"x"},"paths":["a.ts"]})");
}

const std::string kEditArguments =
    R"({"edits":[{"path":"a.ts","find":"x","replace":"y"},{"path":"main.css","find":"p","replace":"q"}]})";

std::vector<llm::ProviderChatMessage> edit_conversation() {
  return {
      assistant_call("edit_1", "files_make_edits", kEditArguments),
      tool_message("edit_1", "Edited Successfully. Full file represented below.\n\n" + block("a.ts") + "\n\n" +
                                 block("main.css"),
                   Json{{"a.ts", "v1"}, {"main.css", "v2"}}),
  };
}

brain::FileCheckEntry check(std::string path, bool passed) {
  return brain::FileCheckEntry{std::move(path), "node_check", "node check", passed, passed ? "" : "SyntaxError"};
}

terminal::ToolchainRecord toolchain(std::string language) {
  terminal::ToolchainRecord record;
  record.language = std::move(language);
  return record;
}

// The lines of an edit of a.ts and main.css with a check of each and the node and rust toolchains.
std::vector<ReceiptLine> edit_lines(bool edited) {
  std::vector<ReceiptLine> lines;
  if (edited) {
    lines.push_back(receipt::Edited{{"a.ts", "main.css"}});
  } else {
    lines.push_back(receipt::Created{{"a.ts", "main.css"}});
    lines.push_back(receipt::Edited{});
  }
  lines.push_back(receipt::ArchitectureFileChecks{{check("a.ts", false), check("/main.css", true)}});
  lines.push_back(receipt::ArchitectureToolchains{{toolchain("node"), toolchain("rust")}});
  return lines;
}

TEST(ReseatResults, HungEditTextKeepsTheBlocksChecksAndToolchainsOfTheKeptFiles) {
  const std::string a_check = "a.ts — node check: failed\nSyntaxError";
  const std::string css_check = "/main.css — node check: passed";
  struct Case {
    std::string name;
    std::vector<std::string> kept;
    bool edited;
    std::string text;
  };
  const Case cases[] = {
      {"edit of a.ts", {"a.ts"}, true,
       "Edited Successfully. Full file represented below.\n\n" + block("a.ts") +
           "\n\n━━━ ARCHITECTURE CHECK ━━━\n" + a_check + "\n\n━━━ HOST TOOLCHAIN ━━━\nnode"},
      {"create of a.ts (empty edited line)", {"/a.ts"}, false,
       "Created Successfully. Full file represented below.\n\n" + block("a.ts") +
           "\n\n━━━ ARCHITECTURE CHECK ━━━\n" + a_check + "\n\n━━━ HOST TOOLCHAIN ━━━\nnode"},
      {"style sheet only: every toolchain still reported", {"main.css"}, true,
       "Edited Successfully. Full file represented below.\n\n" + block("main.css") +
           "\n\n━━━ ARCHITECTURE CHECK ━━━\n" + css_check + "\n\n━━━ HOST TOOLCHAIN ━━━\nnode\nrust"},
      {"no block left: the sections alone", {"other.rs"}, true, "━━━ HOST TOOLCHAIN ━━━\nrust"},
  };
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = edit_conversation();
    reseat_edit_results(messages, "edit_1", c.kept, edit_lines(c.edited), true);
    EXPECT_EQ(messages[1].content, c.text) << c.name;
  }
}

TEST(ReseatResults, HungEditWithNothingLeftHasAnEmptyText) {
  std::vector<llm::ProviderChatMessage> messages = edit_conversation();
  reseat_edit_results(messages, "edit_1", {"other.md"}, {receipt::Edited{{"other.md"}}}, true);
  EXPECT_EQ(messages[1].content, "");
  EXPECT_EQ(messages[1].metadata, std::nullopt);
  EXPECT_EQ(messages[0].tool_calls->front().function.arguments, R"({"edits":[]})");
}

TEST(ReseatResults, EditCallArgumentsAndSeatsKeepOnlyTheKeptFiles) {
  struct Case {
    std::string name;
    bool hung;
    std::string text;
  };
  const Case cases[] = {
      {"hung", true,
       "Edited Successfully. Full file represented below.\n\n" + block("a.ts") + "\n\n━━━ HOST TOOLCHAIN ━━━\nnode"},
      {"receipt text from the narrowed lines", false, "\u2713 Created: b.ts\n\u2713 Edited: a.ts"},
  };
  const std::vector<ReceiptLine> lines = {receipt::Created{{"b.ts"}}, receipt::Edited{{"a.ts"}},
                                          receipt::ArchitectureToolchains{{toolchain("node")}},
                                          receipt::NothingToReport{}};
  for (const Case& c : cases) {
    std::vector<llm::ProviderChatMessage> messages = edit_conversation();
    reseat_edit_results(messages, "edit_1", {"a.ts"}, lines, c.hung);
    EXPECT_EQ(messages[0].tool_calls->front().function.arguments,
              R"({"edits":[{"find":"x","path":"a.ts","replace":"y"}]})")
        << c.name;
    EXPECT_EQ(messages[1].content, c.text) << c.name;
    EXPECT_EQ(messages[1].metadata, (Json{{"a.ts", "v1"}})) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
