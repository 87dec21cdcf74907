// The dispatcher's own checks on the calls of a round, before and around the arms: repeated calls,
// the registry lookup, the folder-bind gate, the batches, a stopped turn and the round's output.
// The calls chosen run on arms that are part of the app (reads, queries, snippets, terminal control)
// or are answered before any arm runs.

#include "agent/dispatch/execute_agent_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/dispatch/dispatch_round_fixture.h"
#include "agent/receipts/tool_message_text.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::dispatch {
namespace {

using testing::call;
using testing::put;
using testing::RoundSetup;

const std::string kNoBind =
    "Chat `chat-1` has no folder bind. File inspection, file mutation, and terminal tools are unavailable until "
    "the user opens a folder.";

const std::string kRedirect =
    "you called this 3x already with the same request. Nothing will change. Find another path.";

class ExecuteAgentToolTest : public testing::DispatchRoundTest {
 protected:
  std::filesystem::path bind() {
    const auto folder = bind_chat("chat-1");
    put(folder / "a.txt", "alpha\n");
    put(folder / "b.txt", "beta\n");
    return folder;
  }
};

bool redirected(const tools::ToolResult& result) { return result.wire_kind == "repeated_request"; }

TEST_F(ExecuteAgentToolTest, ARoundWithoutCallsAnswersNothingEvenWithoutLanes) {
  without_lanes_ = true;
  const auto out = run_round({});
  EXPECT_TRUE(out.results.empty());
  EXPECT_TRUE(out.receipts.empty());
  EXPECT_EQ(tools::tool_round_result_json(out),
            (Json{{"ok", true}, {"results", Json::array()}, {"toolEvents", Json::array()}}));
}

TEST_F(ExecuteAgentToolTest, WithoutChatLanesEveryCallIsRefused) {
  bind();
  without_lanes_ = true;
  const auto out = run_round({call("w1", "research_web", {{"query", "x"}}),
                              call("s1", "user_snippets_search", {{"query", "x"}}), call("u1", "nope")});
  ASSERT_EQ(out.results.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.results[i].body["error"], "Chat lane host is not registered.") << i;
    EXPECT_EQ(out.results[i].wire_kind, "reject") << i;
    EXPECT_EQ(out.receipts[i].status, "error") << i;
  }
  EXPECT_TRUE(tracker_.last_signature == std::nullopt);  // nothing was noted
}

TEST_F(ExecuteAgentToolTest, TheFourthIdenticalCallIsRedirectedUntilADifferentOneRuns) {
  bind();
  const auto read_a = [](const std::string& id) { return call(id, "workspace_read_files", {{"paths", {"a.txt"}}}); };
  // The same request in another spelling of the tool's name is the same request.
  const auto out = run_round({read_a("r1"), call("r2", "read_file", {{"paths", {"a.txt"}}}), read_a("r3"),
                              read_a("r4"), read_a("r5"), call("r6", "workspace_read_files", {{"paths", {"b.txt"}}}),
                              read_a("r7")});
  ASSERT_EQ(out.results.size(), 7u);
  for (int i : {0, 1, 2, 5, 6}) {
    EXPECT_FALSE(redirected(out.results[i])) << i;
    EXPECT_EQ(out.receipts[i].status, "done") << i;
  }
  for (int i : {3, 4}) {
    const std::string id = "r" + std::to_string(i + 1);
    const std::string name = "workspace_read_files";
    EXPECT_EQ(tools::tool_result_json(out.results[i]), (Json{{"id", id},
                                                             {"name", name},
                                                             {"transportToolCallId", "transport-" + id},
                                                             {"emittedArguments", {{"paths", {"a.txt"}}}},
                                                             {"wireKind", "repeated_request"},
                                                             {"code", "duplicate_tool_call_redirect"},
                                                             {"executedCount", 3},
                                                             {"lastCommand", nullptr},
                                                             {"content", kRedirect},
                                                             {"error", kRedirect}}));
    const Json receipt = tools::tool_receipt_json(out.receipts[i]);
    EXPECT_EQ(receipt["status"], "error");
    EXPECT_EQ(receipt["code"], "duplicate_tool_call_redirect");
    EXPECT_EQ(receipt["label"], kRedirect);
    EXPECT_EQ(receipt["wireKind"], "repeated_request");
    EXPECT_EQ(receipt["observation"], (Json{{"kind", "duplicate_tool_call_redirect"},
                                            {"code", "duplicate_tool_call_redirect"},
                                            {"summary", kRedirect},
                                            {"executedCount", 3}}));
  }
  EXPECT_EQ(tracker_.repeat_count, 1u);  // r7 started a new run after r6

  // The tracker lives on into the next round of the turn.
  const auto next = run_round({read_a("n1"), read_a("n2"), read_a("n3")});
  EXPECT_FALSE(redirected(next.results[0]));
  EXPECT_FALSE(redirected(next.results[1]));
  EXPECT_TRUE(redirected(next.results[2]));
}

TEST_F(ExecuteAgentToolTest, ATerminalRunsPurposeDoesNotMakeItAnotherRequest) {
  bind();
  // No window: every run ends before anything starts, and each still counts as run.
  const RoundSetup no_window{.window_label = ""};
  const auto out = run_round({call("t1", "terminal_run", {{"command", "ls"}, {"purpose", "look"}}),
                              call("t2", "terminal.run", {{"command", "ls"}, {"purpose", "look again"}}),
                              call("t3", "run_terminal", {{"command", "ls"}}),
                              call("t4", "terminal_run", {{"command", "ls"}, {"purpose", "once more"}})},
                             no_window);
  ASSERT_EQ(out.results.size(), 4u);
  for (int i : {0, 1, 2}) EXPECT_FALSE(redirected(out.results[i])) << i;
  const std::string message =
      "you called this 3x already with the same request: `ls`. Nothing will change. Find another path.";
  EXPECT_TRUE(redirected(out.results[3]));
  EXPECT_EQ(out.results[3].body["content"], message);
  EXPECT_EQ(out.results[3].body["lastCommand"], "ls");
  EXPECT_EQ(out.receipts[3].label, message);
}

TEST_F(ExecuteAgentToolTest, NamesAreLookedUpTrimmedAndCaseSensitively) {
  bind();
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {
      {" workspace.read_files ", true}, {"\tvovovedi.inspect_file\n", true}, {"files_read_files", true},
      {"Workspace_Read_Files", false},  {"READ_FILE", false},                {"workspace read files", false},
      {"", false},                      {"  ", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    tracker_ = {};
    const std::string id = "c" + std::to_string(++n);
    const auto out = run_round({call(id, c.name, {{"paths", {"a.txt"}}})});
    ASSERT_EQ(out.results.size(), 1u);
    if (c.known) {
      EXPECT_EQ(out.results[0].wire_kind, "inspect") << c.name;
      EXPECT_EQ(out.receipts[0].status, "done") << c.name;
      EXPECT_EQ(out.results[0].name, c.name);  // as the model wrote it
    } else {
      EXPECT_EQ(out.results[0].body["error"], std::string("Unknown desktop tool: ") + c.name) << c.name;
      EXPECT_EQ(out.results[0].wire_kind, "reject") << c.name;
      EXPECT_EQ(out.receipts[0].label, "Failed") << c.name;
      EXPECT_FALSE(tracker_.last_signature) << c.name;  // unknown calls are not noted
    }
  }
}

TEST_F(ExecuteAgentToolTest, AnUnboundChatRefusesFolderToolsAndRunsTheFreeOnes) {
  // Three queries in a row are refused together; the web research after them runs.
  const auto queries = run_round({call("q1", "workspace_query", {{"query", "a"}}),
                                  call("q2", "vovovedi.search_text", {{"query", "b"}}),
                                  call("q3", "query", {{"queries", {"c"}}}), call("w1", "research_web")});
  ASSERT_EQ(queries.results.size(), 4u);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(queries.results[i].body["error"], kNoBind) << i;
    EXPECT_EQ(queries.results[i].wire_kind, "reject") << i;
    EXPECT_EQ(queries.receipts[i].label, "Search failed") << i;
  }
  EXPECT_NE(queries.results[3].body["error"], kNoBind);

  struct Case {
    const char* name;
    Json arguments;
    bool refused;
  };
  const Case cases[] = {
      {"workspace_read_files", {{"paths", {"a.txt"}}}, true},
      {"terminal_run", {{"command", "ls"}}, true},
      {"files_make_edits", {{"edits", Json::array()}}, true},
      {"files.create_new", {{"path", "x.txt"}, {"content", "x"}}, true},
      {"prepend_block", {{"path", "x.txt"}}, true},
      {"research_codebase", {{"question", "where?"}}, true},
      {"glimmerod_analyze", Json::object(), true},
      {"skill_use", {{"skill", "design"}}, true},
      {"user_snippets_search", {{"query", "x"}}, false},
      {"terminal_send", {{"input", "y"}}, false},
      {"terminal.stop", Json::object(), false},
  };
  for (const Case& c : cases) {
    const auto out = run_round({call("f1", c.name, c.arguments)});
    ASSERT_EQ(out.results.size(), 1u) << c.name;
    const Json result = tools::tool_result_json(out.results[0]);
    EXPECT_EQ(result.value("error", "") == kNoBind, c.refused) << c.name << ": " << result.dump();
  }
  // The free ones ran their arms: a search answered, a terminal call found nothing to act on.
  const auto free = run_round({call("s1", "user_snippets_search", {{"query", "y"}}), call("t1", "terminal_send")});
  EXPECT_EQ(free.receipts[0].status, "done");
  EXPECT_EQ(free.results[1].body["error"], "No live terminal session.");
}

TEST_F(ExecuteAgentToolTest, ConsecutiveEditsAndCreatesAreOneBatch) {
  bind();
  // Inside a batch only its first call is checked for repeats, so four identical edits and a create
  // all reach the mutation arm; after a call outside the batch, the same edit is checked again.
  const Json edit{{"edits", {{{"path", "a.txt"}, {"exact_text_to_replace", "zeta"}, {"replacement_text", "eta"}}}}};
  const RoundSetup roduzazed{.policy = records::orchestrated_window_turn_policy()};  // edits apply without asking the window
  const auto one = run_round({call("e1", "files_make_edits", edit), call("e2", "file.edit", edit),
                              call("e3", "files_make_edits", edit), call("e4", "files_make_edits", edit),
                              call("c1", "files_create_new", {{"path", "new.txt"}, {"content", "new\n"}})},
                             roduzazed);
  ASSERT_EQ(one.results.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(redirected(one.results[i])) << i;

  tracker_ = {};
  const auto split = run_round({call("e1", "files_make_edits", edit), call("e2", "files_make_edits", edit),
                                call("e3", "files_make_edits", edit), call("x1", "not_a_tool"),
                                call("e4", "files_make_edits", edit)},
                               roduzazed);
  ASSERT_EQ(split.results.size(), 5u);
  EXPECT_EQ(split.results[3].body["error"], "Unknown desktop tool: not_a_tool");
  EXPECT_TRUE(redirected(split.results[4]));

  // A query between edits ends the first batch; it runs on its own arm, in call order.
  tracker_ = {};
  const tools::ToolCall create = call("c1", "create_file", {{"path", "n2.txt"}, {"content", "n\n"}});
  const auto by_query = run_round({call("e1", "files_make_edits", edit), call("e2", "files_make_edits", edit),
                                   call("q1", "workspace_query", {{"query", "alpha"}}),
                                   call("e3", "files_make_edits", edit), create},
                                  roduzazed);
  ASSERT_EQ(by_query.results.size(), 5u);
  EXPECT_EQ(by_query.results[2].id, "q1");
  EXPECT_EQ(by_query.receipts[2].label, "Searched");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(redirected(by_query.results[i])) << i;
  EXPECT_EQ(tracker_.last_signature, tools::compute_tool_call_signature(create));
}

TEST_F(ExecuteAgentToolTest, AQueryBatchStopsBeforeACallItWouldRedirect) {
  bind();
  const auto q = [](const std::string& id) { return call(id, "workspace_query", {{"query", "alpha"}}); };
  const auto out = run_round({q("q1"), q("q2"), q("q3"), q("q4"), call("q5", "workspace_query", {{"query", "beta"}})});
  ASSERT_EQ(out.results.size(), 5u);
  for (int i : {0, 1, 2}) {
    EXPECT_FALSE(redirected(out.results[i])) << i;
    EXPECT_EQ(out.receipts[i].observation.contains("batchedInto"), i > 0) << i;
  }
  EXPECT_TRUE(redirected(out.results[3]));
  // The query after the redirect starts a batch of its own.
  EXPECT_EQ(out.results[4].body["queries"], Json::array({"beta"}));
  EXPECT_FALSE(out.receipts[4].observation.contains("batchedInto"));
}

TEST_F(ExecuteAgentToolTest, AStoppedTurnStopsEveryCallLeftWithoutNotingThem) {
  bind();
  RoundSetup stopped;
  stopped.cancel.cancel();
  const auto out = run_round({call("r1", "workspace_read_files", {{"paths", {"a.txt"}}}), call("x1", "nope"),
                              call("q1", "workspace_query", {{"query", "a"}})},
                             stopped);
  ASSERT_EQ(out.results.size(), 3u);
  const char* labels[] = {"Inspect stopped", "Stopped", "Search stopped"};
  const char* kinds[] = {"inspect", "reject", "query"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.results[i].body["error"], "Stopped by user.") << i;
    EXPECT_EQ(out.results[i].body["stopped"], true) << i;
    EXPECT_EQ(out.results[i].wire_kind, kinds[i]) << i;
    EXPECT_EQ(out.receipts[i].status, "stopped") << i;
    EXPECT_EQ(out.receipts[i].label, labels[i]) << i;
    EXPECT_FALSE(out.receipts[i].error.has_value()) << i;
  }
  EXPECT_FALSE(tracker_.last_signature);
  EXPECT_EQ(tools::tool_round_result_json(out).size(), 3u);  // ok, results, toolEvents
}

TEST_F(ExecuteAgentToolTest, EveryCallIsAnsweredInCallOrderAcrossArms) {
  bind();
  const auto out = run_round({call("a", "user_snippets_search", {{"query", "x"}}), call("b", "nope"),
                              call("c", "workspace_query", {{"query", "alpha"}}),
                              call("d", "read", {{"paths", {"b.txt"}}}), call("e", "skill_use", {{"skill", "design"}}),
                              call("f", "terminal_stop")});
  ASSERT_EQ(out.results.size(), 6u);
  ASSERT_EQ(out.receipts.size(), 6u);
  const std::vector<std::string> ids{"a", "b", "c", "d", "e", "f"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(out.results[i].id, ids[i]);
    EXPECT_EQ(out.receipts[i].id, ids[i]);
    EXPECT_EQ(out.results[i].wire_kind, out.receipts[i].wire_kind) << i;
  }
  const Json round = tools::tool_round_result_json(out);
  EXPECT_EQ(round["results"].size(), 6u);
  EXPECT_FALSE(round.contains("sideUsage"));
  EXPECT_FALSE(round.contains("sealTurn"));
}

TEST_F(ExecuteAgentToolTest, WhatTheModelReadsOfEachAnswer) {
  bind();
  const auto q = [](const std::string& id) { return call(id, "workspace_query", {{"query", "alpha beta"}}); };
  const auto out = run_round({q("q1"), q("q2"), q("q3"), q("q4"), call("s1", "skill_use", {{"skill", "design"}}),
                              call("x1", "nope"), call("n1", "user_snippets_search", {{"query", "nothing"}})});
  ASSERT_EQ(out.results.size(), 7u);
  const auto text = [&](std::size_t i) { return tools::render_tool_message_text(out.results[i], {}, false); };
  EXPECT_NE(text(0).find("/a.txt"), std::string::npos) << text(0);
  EXPECT_EQ(text(2), text(0));  // the run's one answer
  EXPECT_EQ(text(3), kRedirect);
  EXPECT_EQ(text(4), "");  // a loaded skill leaves no tool message of its own
  EXPECT_EQ(text(5), "Tool failed.\nUnknown desktop tool: nope");
  EXPECT_EQ(text(6), "No snippets matched \"nothing\".");
}

}  // namespace
}  // namespace quorvex::dispatch
