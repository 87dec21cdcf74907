// A window turn whose model calls tools by their aliases, with a `cd` step and keys no tool reads, through
// the test host and the scripted provider on 127.0.0.1: the next request carries each call as it was
// fired (its wire name, the arguments the tool ran with) and one tool message per call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::TurnEvents;

// The tool calls of the request's assistant message that carries the call; null when none does.
Json assistant_calls_with(const Json& body, const std::string& call_id) {
  for (const Json& message : body["messages"]) {
    if (message.value("role", std::string()) != "assistant" || !message.contains("tool_calls")) continue;
    for (const Json& call : message["tool_calls"]) {
      if (call.value("id", std::string()) == call_id) return message["tool_calls"];
    }
  }
  return nullptr;
}

std::vector<std::string> ids_of(const Json& calls) {
  std::vector<std::string> ids;
  for (const Json& call : calls) ids.push_back(call["id"].get<std::string>());
  return ids;
}

const Json* call_of(const Json& calls, const std::string& id) {
  for (const Json& call : calls) {
    if (call["id"] == id) return &call;
  }
  return nullptr;
}

class FiredCallsTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    write_project_file("sub/inner.txt", "inside\n");
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-f"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
};

TEST_F(FiredCallsTurn, TheHistoryCarriesEachCallAsItWasFired) {
  const Json read_arguments{{"paths", {"src/app.ts"}}, {"why", "look first"}};
  const Json query_arguments{{"query", "total"}, {"scope", "all"}};
  provider_.enqueue(testing::tool_calls_reply(
      {{"c_run", "terminal.run", {{"command", "cd sub && ls"}, {"purpose", "list sub"}, {"shell_hint", "bash"}}},
       {"c_read", "read", read_arguments},
       {"c_query", "workspace.query", query_arguments},
       {"c_new", "create_file", {{"path", "notes/a.md"}, {"content", "# A\n"}, {"mood", "glad"}}}},
      "Looking around."));
  provider_.enqueue(testing::tool_calls_reply(
      {{"c_ask", "ask_question",
        {{"questions", Json::array({Json{{"id", "db"},
                                         {"question", "Which database?"},
                                         {"options", Json::array({Json{{"id", "pg"}, {"label", "Postgres"}}})},
                                         {"allow_multiple", true}},
                                    Json{{"prompt", " "}}})},
         {"tone", "kind"}}}}));
  provider_.enqueue(testing::text_reply("Done."));

  start("chat-f", "Look around and ask me what you need.");
  const TurnEvents events = until_seal([](const Json& request) -> std::optional<Json> {
    const std::string action = request.value("action", std::string());
    if (action == "host_turn_ask")
      return Json{{"ok", true}, {"answers", {{"db", {{"type", "option"}, {"optionIds", {"pg"}}}}}}};
    if (action == "host_turn_file_edit_approval") return Json{{"ok", true}, {"approved", true}};
    return std::nullopt;
  });
  ASSERT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(read_project_file("notes/a.md"), "# A\n");

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  // The round's calls in the request after it, and still in the one after that.
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    const Json& body = requests[i].body;
    const Json calls = assistant_calls_with(body, "c_run");
    ASSERT_TRUE(calls.is_array()) << body["messages"].dump();
    EXPECT_EQ(ids_of(calls), (std::vector<std::string>{"c_run", "c_read", "c_query", "c_new"}));

    const Json& run = *call_of(calls, "c_run");
    EXPECT_EQ(run["function"]["name"], "terminal_run");
    EXPECT_EQ(Json::parse(run["function"]["arguments"].get<std::string>()),
              (Json{{"command", "ls"}, {"purpose", "list sub"}}));

    // Reads and queries keep the model's own arguments and take the wire name.
    const Json& read = *call_of(calls, "c_read");
    EXPECT_EQ(read["function"]["name"], "workspace_read_files");
    EXPECT_EQ(Json::parse(read["function"]["arguments"].get<std::string>()), read_arguments);
    const Json& query = *call_of(calls, "c_query");
    EXPECT_EQ(query["function"]["name"], "workspace_query");
    EXPECT_EQ(Json::parse(query["function"]["arguments"].get<std::string>()), query_arguments);

    const Json& created = *call_of(calls, "c_new");
    EXPECT_EQ(created["function"]["name"], "files_create_new");
    EXPECT_EQ(created["function"]["arguments"], R"({"content":"# A\n","path":"notes/a.md"})");

    // One tool message per call, and no call reads as a failure.
    for (const char* id : {"c_run", "c_read", "c_query", "c_new"}) {
      const std::string said = testing::tool_message(body, id);
      EXPECT_NE(said, testing::kNoToolMessage) << id;
      EXPECT_EQ(said.find("no tippable typed result"), std::string::npos) << id << ": " << said;
    }
    EXPECT_NE(testing::tool_message(body, "c_run").find("inner.txt"), std::string::npos)
        << testing::tool_message(body, "c_run");
  }

  // The question, as it was asked.
  const Json asked = assistant_calls_with(requests[2].body, "c_ask");
  ASSERT_TRUE(asked.is_array());
  ASSERT_EQ(ids_of(asked), (std::vector<std::string>{"c_ask"}));
  EXPECT_EQ(asked[0]["function"]["name"], "user_ask_question");
  EXPECT_EQ(Json::parse(asked[0]["function"]["arguments"].get<std::string>()),
            (Json{{"questions", Json::array({Json{{"id", "db"},
                                                  {"options", Json::array({Json{{"id", "pg"}, {"label", "Postgres"}}})},
                                                  {"prompt", "Which database?"}}})}}));
  EXPECT_NE(testing::tool_message(requests[2].body, "c_ask").find("Postgres"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::host_turn
