// The file edits of a round through the test host, with a real workspace: an edit of a file waits
// for the window's approval (approved: the file changes byte for byte and the mutation ledger holds
// it, so the window's undo restores the file; declined: nothing is written; a stop while it waits:
// the call is stopped), a turn run for the Roduzazed edits without asking, and a create is never
// asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "agent/dispatch/tool_round_host.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::answer_error;
using quorvex::testing::answer_value;
using dispatch::testing::tool_call;

constexpr const char* kOriginal = "one\r\ntwo\r\nthree";  // CRLF, no final line break

Json edit_two(const std::string& id) {
  return tool_call(id, "files_make_edits",
                   {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                                {"exact_text_to_replace", "two"},
                                                {"replacement_text", "zwei ✓"}}})}});
}

class EditArmHost : public dispatch::testing::ToolRoundHostTest {
 protected:
  void SetUp() override {
    folder_ = bind_chat("c1", "shop");
    write_bytes(folder_ / "src" / "app.ts", kOriginal);
    mark_window_ready();
  }
  std::string file() { return bytes_of(folder_ / "src" / "app.ts"); }
  Json latest_mutation(const std::string& path) {
    return answer_value(
        host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_.string()}, {"path", path}}));
  }

  fs::path folder_;
};

TEST_F(EditArmHost, AnApprovedEditIsAppliedRecordedAndUndoneByTheWindow) {
  const Json round_id = start_round("c1", Json::array({edit_two("e1")}));
  const Json request = next_request();
  EXPECT_EQ(request["action"], "host_turn_file_edit_approval");
  EXPECT_EQ(request["windowLabel"], "main");
  EXPECT_EQ(request["body"], (Json{{"operationId", "e1"},
                                   {"toolId", "e1"},
                                   {"toolName", "files_make_edits"},
                                   {"paths", {"src/app.ts"}},
                                   {"targetCount", 1},
                                   {"threadId", "c1"},
                                   {"chatId", "c1"},
                                   {"turnId", "turn-1"},
                                   {"windowLabel", "main"}}));
  EXPECT_EQ(file(), kOriginal);  // nothing written while the approval waits
  answer_value(reply(request, {{"ok", true}, {"approved", true}}));

  const Json round = round_answer(round_id);
  ASSERT_EQ(round["results"].size(), 1u);
  const Json& result = round["results"][0];
  EXPECT_FALSE(result.contains("error")) << result.dump();
  ASSERT_EQ(result["completedChanges"].size(), 1u);
  EXPECT_EQ(result["completedChanges"][0]["kind"], "edit");
  const Json& receipt = round["toolEvents"][0];
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Applied");
  EXPECT_EQ(receipt["wireKind"], "mutation");
  EXPECT_EQ(receipt["observation"]["editCount"], 1);
  EXPECT_EQ(receipt["observation"]["createCount"], 0);
  EXPECT_EQ(receipt["observation"]["mutationFlight"]["verb"], "apply");
  EXPECT_EQ(receipt["observation"]["mutationFlight"]["status"], "done");
  EXPECT_EQ(receipt["observation"]["mutationFlight"]["files"],
            Json::array({Json{{"path", "/src/app.ts"}, {"stage", "applied"}}}));
  EXPECT_EQ(receipt["metadata"]["uiInvocationId"], "mutation-invocation-e1");
  EXPECT_EQ(receipt["metadata"]["microMutation"], true);
  const std::string edited = "one\r\nzwei ✓\r\nthree";
  EXPECT_EQ(file(), edited);

  // The ledger holds the file's bytes before and after.
  const Json mutation = latest_mutation("/src/app.ts");
  ASSERT_TRUE(mutation.is_object()) << mutation.dump();
  EXPECT_EQ(mutation["threadId"], "c1");
  EXPECT_EQ(mutation["turnId"], "turn-1");
  EXPECT_EQ(mutation["toolName"], "files_make_edits");
  ASSERT_EQ(mutation["files"].size(), 1u);
  const Json& entry = mutation["files"][0];
  EXPECT_EQ(entry["path"], "/src/app.ts");
  EXPECT_EQ(entry["operation"], "modify");
  EXPECT_EQ(entry["beforeContent"], kOriginal);
  EXPECT_EQ(entry["afterContent"], edited);

  // The window's undo: the text before written back, the mutation marked rolled back.
  answer_value(host().call("vantor_write_file", Json{{"path", "src/app.ts"},
                                                     {"content", entry["beforeContent"]},
                                                     {"threadId", "c1"}}));
  answer_value(host().call("vantor_mark_workspace_mutation_rolled_back",
                           Json{{"folder", folder_.string()}, {"args", {{"mutationId", mutation["id"]}}}}));
  EXPECT_EQ(file(), kOriginal);
  EXPECT_TRUE(latest_mutation("/src/app.ts").is_null());
}

TEST_F(EditArmHost, ADeclinedEditWritesNothing) {
  struct Case {
    const char* name;
    Json answer;
  };
  const std::vector<Case> cases = {
      {"declined", Json{{"ok", true}, {"approved", false}}},
      {"approved is no boolean", Json{{"ok", true}, {"approved", "yes"}}},
      {"not ok", Json{{"ok", false}, {"approved", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json round_id = start_round("c1", Json::array({edit_two("d1")}));
    answer_value(reply(next_request(), c.answer));
    const Json round = round_answer(round_id);
    EXPECT_EQ(round["results"][0]["error"], "User declined this file edit.");
    EXPECT_EQ(round["results"][0]["completedChanges"], Json::array());
    EXPECT_EQ(round["results"][0]["applyFailures"][0]["code"], "write_failed");
    const Json& receipt = round["toolEvents"][0];
    EXPECT_EQ(receipt["status"], "error");
    EXPECT_EQ(receipt["label"], "Apply failed");
    EXPECT_EQ(receipt["observation"]["mutationFlight"]["verb"], "apply");
    EXPECT_EQ(receipt["observation"]["editCount"], 1);  // its target path counts as edited
    EXPECT_EQ(file(), kOriginal);
  }
  EXPECT_TRUE(latest_mutation("").is_null());
}

TEST_F(EditArmHost, AnUnansweredApprovalTimesOut) {
  const Json round = run_round("c1", Json::array({edit_two("t1")}), {{"requestTimeoutMs", 200}});
  EXPECT_EQ(round["results"][0]["error"], "Host turn request timed out after 200ms (host_turn_file_edit_approval).");
  EXPECT_EQ(round["toolEvents"][0]["label"], "Apply failed");
  EXPECT_EQ(file(), kOriginal);
  // The window's answer after the time-out finds the request gone.
  const Json request = next_request();
  EXPECT_EQ(answer_error(reply(request, {{"ok", true}, {"approved", true}})),
            "No pending host turn request `" + request["requestId"].get<std::string>() + "`.");
  EXPECT_EQ(file(), kOriginal);
}

TEST_F(EditArmHost, StoppingTheTurnWhileAnApprovalWaitsStopsEveryCallLeft) {
  const Json round_id = start_round(
      "c1", Json::array({edit_two("s1"), tool_call("s2", "files_create_new", {{"path", "new.ts"}, {"content", "x"}})}),
      {{"liveTurn", true}});
  const Json request = next_request();
  EXPECT_EQ(answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "c1"}}}})), true);
  const Json round = round_answer(round_id);
  ASSERT_EQ(round["toolEvents"].size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(round["results"][i]["error"], "Stopped by user.") << i;
    EXPECT_EQ(round["results"][i]["stopped"], true) << i;
    EXPECT_EQ(round["toolEvents"][i]["status"], "stopped") << i;
    EXPECT_EQ(round["toolEvents"][i]["label"], "Stopped") << i;
  }
  EXPECT_EQ(requests_sent(), 1u);  // the create after the stop asked nothing
  EXPECT_EQ(file(), kOriginal);
  EXPECT_FALSE(fs::exists(folder_ / "new.ts"));
  EXPECT_EQ(answer_error(reply(request, {{"ok", true}, {"approved", true}})),
            "No pending host turn request `" + request["requestId"].get<std::string>() + "`.");
}

TEST_F(EditArmHost, ARoduzazedTurnEditsWithoutAsking) {
  for (const Json& extra : {Json{{"viaRoduzazed", true}}, Json{{"metadata", {{"viaRoduzazed", true}}}}}) {
    SCOPED_TRACE(extra.dump());
    write_bytes(folder_ / "src" / "app.ts", kOriginal);
    const Json round = run_round("c1", Json::array({edit_two("r1")}), extra);
    EXPECT_EQ(round["toolEvents"][0]["label"], "Applied") << round.dump();
    EXPECT_EQ(file(), "one\r\nzwei ✓\r\nthree");
    const Json mutation = latest_mutation("/src/app.ts");
    ASSERT_TRUE(mutation.is_object());
    EXPECT_EQ(mutation["files"][0]["beforeContent"], kOriginal);
  }
  EXPECT_EQ(requests_sent(), 0u);
}

TEST_F(EditArmHost, ACreateIsNeverAskedForAndNeverOverwrites) {
  const Json round = run_round(
      "c1", Json::array({tool_call("n1", "files_create_new", {{"path", "src/fresh.ts"}, {"content", "fresh"}}),
                         tool_call("n2", "files_create_new", {{"path", "src/app.ts"}, {"content", "gone"}}),
                         tool_call("n3", "files_prepend_or_append_to_exact_match_text",
                                   {{"prepend_or_append", "append"}, {"exact_text", "fresh"}, {"text", "er"}})}),
      {{"viaRoduzazed", true}});
  ASSERT_EQ(round["toolEvents"].size(), 3u);
  EXPECT_EQ(round["toolEvents"][0]["label"], "Created");
  EXPECT_EQ(round["toolEvents"][0]["observation"]["mutationFlight"]["verb"], "create");
  EXPECT_EQ(bytes_of(folder_ / "src" / "fresh.ts"), "fresher");  // the later insert found it seated
  EXPECT_EQ(round["toolEvents"][1]["label"], "Create failed");
  EXPECT_EQ(round["results"][1]["error"],
            "files.create_new: src/app.ts already exists, and files.create_new never replaces a file. Nothing "
            "was written. To change it, edit it with files_make_edits or "
            "files_prepend_or_append_to_exact_match_text.");
  EXPECT_EQ(file(), kOriginal);
  EXPECT_EQ(round["toolEvents"][2]["label"], "Applied");
  // Both changes of the new file are in the ledger; the newer one is undone first.
  const Json newest = latest_mutation("/src/fresh.ts");
  EXPECT_EQ(newest["files"][0]["operation"], "modify");
  EXPECT_EQ(newest["files"][0]["beforeContent"], "fresh");

  // In a window turn too the create goes through without a request.
  const Json window_round =
      run_round("c1", Json::array({tool_call("w1", "files_create_new", {{"path", "w.ts"}, {"content", "w"}})}));
  EXPECT_EQ(window_round["toolEvents"][0]["label"], "Created");
  EXPECT_EQ(bytes_of(folder_ / "w.ts"), "w");
  EXPECT_EQ(requests_sent(), 0u);
}

// The ledger keeps, per written file, the folders its write made: only those that were missing,
// nearest the file first, so the window's undo of the change removes no folder the user had. The
// record reads the same after a restart.
TEST_F(EditArmHost, TheLedgerKeepsTheFoldersAWriteMade) {
  fs::create_directories(folder_ / "notes");
  const Json round = run_round(
      "c1", Json::array({tool_call("f1", "files_create_new", {{"path", "docs/guide/intro.md"}, {"content", "# Intro\n"}}),
                         tool_call("f2", "files_create_new", {{"path", "docs/guide/more.md"}, {"content", "more"}}),
                         tool_call("f3", "files_create_new", {{"path", "src/lib/util.ts"}, {"content", "u"}}),
                         tool_call("f4", "files_create_new", {{"path", "notes/today.md"}, {"content", "t"}})}),
      {{"viaRoduzazed", true}});
  ASSERT_EQ(round["toolEvents"].size(), 4u);
  for (const Json& event : round["toolEvents"]) EXPECT_EQ(event["label"], "Created") << event.dump();
  const Json edited = run_round("c1", Json::array({edit_two("e1")}), {{"viaRoduzazed", true}});
  EXPECT_EQ(edited["toolEvents"][0]["label"], "Applied");

  const struct {
    const char* path;
    Json folders;
  } cases[] = {
      {"/docs/guide/intro.md", Json::array({"/docs/guide", "/docs"})},
      {"/docs/guide/more.md", Json::array()},
      {"/src/lib/util.ts", Json::array({"/src/lib"})},
      {"/notes/today.md", Json::array()},
      {"/src/app.ts", Json::array()},
  };
  auto check = [&](const char* when) {
    for (const auto& c : cases) {
      const Json mutation = latest_mutation(c.path);
      ASSERT_EQ(mutation["files"].size(), 1u) << when << " " << mutation.dump();
      EXPECT_EQ(mutation["files"][0]["path"], c.path) << when;
      EXPECT_EQ(mutation["files"][0]["createdFolders"], c.folders) << when << " " << c.path;
    }
  };
  check("before the restart");
  start_host_again();
  check("after the restart");
}

TEST_F(EditArmHost, AnEditNamingNoPathStillAsks) {
  const Json round_id = start_round(
      "c1", Json::array({tool_call("p1", "files_make_edits", {{"edits", Json::array({Json{
                                                                   {"exact_text_to_replace", "two"},
                                                                   {"replacement_text", "2"}}})}})}));
  const Json request = next_request();
  EXPECT_EQ(request["body"]["paths"], Json::array());
  EXPECT_EQ(request["body"]["targetCount"], 1);
  answer_value(reply(request, {{"ok", true}, {"approved", true}}));
  const Json round = round_answer(round_id);
  EXPECT_EQ(round["toolEvents"][0]["status"], "error");  // no seated file to take the edit
  EXPECT_EQ(file(), kOriginal);
}

}  // namespace
}  // namespace quorvex::tools
