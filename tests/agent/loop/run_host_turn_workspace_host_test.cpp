// A window turn that works on a real temporary workspace through the test host, scripted as a
// model would answer: it reads a file and queries the workspace, edits the file (the window
// approves, or rejects), creates a file, runs a terminal command and closes with a reply; the
// files change byte for byte, the thread keeps the turn as the window stores it and the mutation
// ledger rolls every change back.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ReplyScript;
using testing::TurnEvents;

constexpr const char* kOriginal = "export const total = 1;\nexport const name = \"shop\";\n";

Json edit_call() {
  return Json{{"edits", Json::array({Json{{"path", "src/app.ts"},
                                          {"exact_text_to_replace", "total = 1"},
                                          {"replacement_text", "total = 2 \u2713"}}})}};
}

class WorkspaceTurn : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", kOriginal);
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-w"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  Json latest_mutation(const std::string& path) {
    return answer_value(
        host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_}, {"path", path}}));
  }
  // The approval requests of the turn, answered with `approved`.
  static std::function<std::optional<Json>(const Json&)> approvals(bool approved, std::vector<Json>& asked) {
    return [approved, &asked](const Json& request) -> std::optional<Json> {
      asked.push_back(request);
      if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
      return Json{{"ok", true}, {"approved", approved}};
    };
  }
};

TEST_F(WorkspaceTurn, ReadsQueriesEditsCreatesRunsAndCloses) {
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}},
       {"call_query", "workspace_query", {{"query", "total"}}}},
      "Let me look at the code."));
  provider_.enqueue(testing::tool_calls_reply({{"call_edit", "files_make_edits", edit_call()}}));
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_new", "files_create_new", {{"path", "notes/todo.md"}, {"content", "# Todo\n- ship it\n"}}}}));
  provider_.enqueue(testing::tool_calls_reply({{"call_run", "terminal_run", {{"command", "cat notes/todo.md"}}}}));
  provider_.enqueue(testing::text_reply("The total is 2 now and the notes are written."));

  const Json started = start("chat-w", "Please bump the total and write a todo note.");
  std::vector<Json> asked;
  TurnEvents events = until_seal(approvals(true, asked));

  // The seal and the receipt.
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "The total is 2 now and the notes are written.");
  EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"],
            Json::array({Json{{"kind", "edit"}, {"path", "/src/app.ts"}}, Json{{"kind", "create"}, {"path", "notes/todo.md"}}}))
      << events.seal.dump();
  EXPECT_EQ(events.seal["turnReceipt"]["verificationReceipts"], Json::array());
  EXPECT_EQ(events.seal["assistantLiveId"], started["turnId"].get<std::string>() + ":wake:5:assistant");

  // The edit was asked for once, the create never.
  std::size_t approvals_asked = 0;
  for (const Json& request : asked)
    approvals_asked += request.value("action", std::string()) == "host_turn_file_edit_approval";
  EXPECT_EQ(approvals_asked, 1u);

  // The files, byte for byte.
  const std::string edited = "export const total = 2 \u2713;\nexport const name = \"shop\";\n";
  EXPECT_EQ(read_project_file("src/app.ts"), edited);
  const std::string note = read_project_file("notes/todo.md");
  EXPECT_TRUE(note.starts_with("# Todo\n- ship it")) << note;

  // Every wake went out with the conversation so far: the read's result came back to the model,
  // and the terminal's output.
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 5u);
  const std::string second = requests[1].body["messages"].dump();
  EXPECT_NE(second.find("export const total = 1;"), std::string::npos) << second.substr(0, 4000);
  const std::string last = requests[4].body["messages"].dump();
  EXPECT_NE(last.find("- ship it"), std::string::npos);
  EXPECT_NE(last.find("Let me look at the code."), std::string::npos);

  // The window heard each round's receipts, and one summary per wake.
  EXPECT_EQ(events.feed("tool_results").size(), 4u);
  const std::vector<Json> summaries = events.feed("wake_return");
  ASSERT_EQ(summaries.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(summaries[i]["delta"]["branch"], "execute") << i;
  EXPECT_EQ(summaries[4]["delta"]["branch"], "text_only");

  // The thread keeps the turn as the window stores it: the user's message, the rounds' texts and
  // tool events, the closing reply.
  const Json thread = stored_thread("chat-w");
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  const Json& turn = thread["turns"][0];
  EXPECT_EQ(turn["id"], started["turnId"]);
  EXPECT_EQ(turn["toolCount"], 5);
  const std::string raw = turn["rawEvents"].dump();
  for (const char* part : {"Please bump the total", "Let me look at the code.", "call_edit", "call_new", "call_run",
                           "The total is 2 now"})
    EXPECT_NE(raw.find(part), std::string::npos) << part;
  EXPECT_EQ(turn["status"], "turn_complete");

  // The mutation ledger rolls both changes back, byte for byte.
  const Json edit = latest_mutation("/src/app.ts");
  ASSERT_TRUE(edit.is_object()) << edit.dump();
  EXPECT_EQ(edit["turnId"], started["turnId"]);
  EXPECT_EQ(edit["files"][0]["beforeContent"], kOriginal);
  EXPECT_EQ(edit["files"][0]["afterContent"], edited);
  const Json create = latest_mutation("/notes/todo.md");
  ASSERT_TRUE(create.is_object()) << create.dump();
  EXPECT_EQ(create["files"][0]["afterContent"], note);
  answer_value(host().call("vantor_write_file", Json{{"path", "src/app.ts"},
                                                     {"content", edit["files"][0]["beforeContent"]},
                                                     {"threadId", "chat-w"}}));
  for (const Json& mutation : std::vector<Json>{edit, create}) {
    answer_value(host().call("vantor_mark_workspace_mutation_rolled_back",
                             Json{{"folder", folder_}, {"args", {{"mutationId", mutation["id"]}}}}));
  }
  fs::remove(fs::path(folder_) / "notes" / "todo.md");
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
  EXPECT_TRUE(latest_mutation("/src/app.ts").is_null());
  EXPECT_TRUE(latest_mutation("/notes/todo.md").is_null());
}

// A file with Windows line endings keeps them through edits over two turns of
// one chat (git shows only the changed line); a file of "\n" breaks keeps those.
TEST_F(WorkspaceTurn, EditsKeepEachFilesOwnLineEndings) {
  // The turns' own requests take the scripted replies in order; the side calls (a title) are answered apart.
  auto scripts = std::make_shared<std::deque<ReplyScript>>();
  auto guard = std::make_shared<std::mutex>();
  provider_.set_chooser([scripts, guard](const testing::ProviderRequest& asked) {
    if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
      return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
    std::lock_guard lock(*guard);
    if (scripts->empty()) return ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
    ReplyScript next = std::move(scripts->front());
    scripts->pop_front();
    return next;
  });
  const auto script = [scripts, guard](ReplyScript reply) {
    std::lock_guard lock(*guard);
    scripts->push_back(std::move(reply));
  };

  const std::string windows = "export const total = 1;\r\nexport const name = \"shop\";\r\n// end\r\n";
  write_project_file("src/win.ts", windows);
  script(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/win.ts", "src/app.ts"}}}}}));
  script(testing::tool_calls_reply(
      {{"call_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/win.ts"},
                                     {"exact_text_to_replace", "total = 1;\nexport const name"},
                                     {"replacement_text", "total = 2;\nexport const count = 3;\nexport const name"}},
                                Json{{"path", "src/app.ts"},
                                     {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2\n// two"}}})}}}}));
  script(testing::text_reply("Edited."));
  std::vector<Json> asked;
  // The seal of the turn just started (a turn before may be sealed again, with its title).
  const auto run_turn = [&](const std::string& text) {
    const std::string turn = start("chat-w", text).value("turnId", std::string());
    for (int seals = 0; seals < 8; ++seals) {
      const Json seal = until_seal(approvals(true, asked)).seal;
      if (seal.value("turnId", std::string()) == turn || seal.is_null()) return seal;
    }
    return Json();
  };
  EXPECT_EQ(run_turn("Bump the totals.")["status"], "turn_complete");
  EXPECT_EQ(read_project_file("src/win.ts"),
            "export const total = 2;\r\nexport const count = 3;\r\nexport const name = \"shop\";\r\n// end\r\n");
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2\n// two;\nexport const name = \"shop\";\n");

  script(testing::tool_calls_reply({{"call_reread", "workspace_read_files", {{"paths", {"src/win.ts"}}}}}));
  script(testing::tool_calls_reply(
      {{"call_add", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/win.ts"},
                                     {"exact_text_to_replace", "// end"},
                                     {"replacement_text", "// end\n// after\n// more"}}})}}}}));
  script(testing::text_reply("Appended."));
  EXPECT_EQ(run_turn("Add two comments at the end.")["status"], "turn_complete");
  EXPECT_EQ(read_project_file("src/win.ts"),
            "export const total = 2;\r\nexport const count = 3;\r\nexport const name = \"shop\";\r\n// end\r\n// "
            "after\r\n// more\r\n");

}

TEST_F(WorkspaceTurn, ARejectedEditWritesNothingAndTheModelHearsIt) {
  provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}}));
  provider_.enqueue(testing::tool_calls_reply({{"call_edit", "files_make_edits", edit_call()}}));
  provider_.enqueue(testing::text_reply("Understood, I left the file alone."));
  start("chat-w", "Please bump the total.");
  std::vector<Json> asked;
  TurnEvents events = until_seal(approvals(false, asked));
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
  EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"], Json::array());
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string heard = testing::tool_message(requests[2].body, "call_edit");
  EXPECT_TRUE(heard != testing::kNoToolMessage && !heard.empty()) << requests[2].body["messages"].dump().substr(0, 3000);
  EXPECT_TRUE(latest_mutation("/src/app.ts").is_null());
}


// A file the workspace's AI file policy keeps from the agent's edits is refused before the window is asked to
// approve anything: nothing is written, and the model hears why instead of an edit's success.
TEST_F(WorkspaceTurn, AnEditOfAFileThePolicyKeepsFromEditsIsRefusedBeforeAnyApproval) {
  struct Row {
    const char* what;
    Json policy;
    const char* heard;
    std::string call;  // the edit call's id, the chat's own across its turns
  };
  const std::vector<Row> rows{
      {"its folder blocked", {{"editBlockedPaths", {"src"}}}, "AI edits are blocked for this path.", "call_edit_1"},
      {"the file blocked, as the tree writes it", {{"editBlockedPaths", {"/src/app.ts"}}},
       "AI edits are blocked for this path.", "call_edit_2"},
  };
  // The turns' own requests take the scripted replies in order; the chat's title job is answered apart.
  struct Scripts {
    std::mutex mutex;
    std::vector<ReplyScript> replies;
  };
  const auto scripts = std::make_shared<Scripts>();
  provider_.set_chooser([scripts](const testing::ProviderRequest& asked) {
    if (!asked.body.value("stream", false)) return ReplyScript::json_reply(ReplyScript::chat_completion_json("Total"));
    std::lock_guard lock(scripts->mutex);
    if (scripts->replies.empty()) return ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
    ReplyScript next = std::move(scripts->replies.front());
    scripts->replies.erase(scripts->replies.begin());
    return next;
  });
  const auto turn_requests_so_far = [this] {
    std::vector<testing::ProviderRequest> streamed;
    for (testing::ProviderRequest& request : provider_.chat_requests())
      if (request.body.value("stream", false)) streamed.push_back(std::move(request));
    return streamed;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    answer_value(host().call("vantor_set_ai_file_policy", Json{{"workspaceRootPath", folder_}, {"policy", row.policy}}));
    const std::size_t before = turn_requests_so_far().size();
    {
      std::lock_guard lock(scripts->mutex);
      scripts->replies.push_back(
          testing::tool_calls_reply({{"read_" + row.call, "workspace_read_files", {{"paths", {"src/app.ts"}}}}}));
      scripts->replies.push_back(testing::tool_calls_reply({{row.call, "files_make_edits", edit_call()}}));
      scripts->replies.push_back(testing::text_reply("The file is not mine to change."));
    }
    start("chat-w", "Please bump the total.");
    std::vector<Json> asked;
    TurnEvents events = until_seal(approvals(true, asked));
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    for (const Json& request : asked) EXPECT_NE(request.value("action", std::string()), "host_turn_file_edit_approval");
    EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
    EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"], Json::array());
    const auto requests = turn_requests_so_far();
    ASSERT_EQ(requests.size(), before + 3);
    const std::string heard = testing::tool_message(requests.back().body, row.call);
    EXPECT_NE(heard.find(row.heard), std::string::npos) << heard;
    EXPECT_EQ(heard.find("Successfully"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("total = 1"), std::string::npos) << heard;
    EXPECT_TRUE(latest_mutation("/src/app.ts").is_null());
  }
}

}  // namespace
}  // namespace quorvex::host_turn
