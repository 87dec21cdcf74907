// The ways a window turn goes on from a reply, through the test host: a reply whose events span
// several data lines, tool calls written into the text, a tool call cut off in transport, calls that
// do not expand, empty replies and the rewake cap, the reasoning bail-out and the reasoning
// condenser, and stops mid-stream and mid-tool.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "brain/model_call_traces.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "testing/host_turn_fixture.h"
#include "testing/side_call_fixture.h"

namespace quorvex::host_turn {
namespace {

using testing::answer_value;
using testing::tool_message;
using testing::ReplyScript;
using testing::TurnEvents;

class TurnFlow : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  void stop_turn() {
    answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-1"}}}}));
  }
  // Waits for the first feed delta of the kind (taking the feed events before it).
  void wait_for_feed(const std::string& kind) {
    for (;;) {
      auto feed = host().next_event(testing::kFeedEvent);
      ASSERT_TRUE(feed) << "no " << kind << " came";
      if ((*feed)["payload"]["delta"]["kind"] == kind) return;
    }
  }
};

TEST_F(TurnFlow, AReplyWhoseEventsSpanSeveralDataLinesReadsWhole) {
  // The first chunk is written over three data lines (and "\r\n" line ends), the second over one.
  provider_.enqueue(ReplyScript()
                        .raw("data: {\"choices\": [{\"delta\":\r\ndata: {\"content\":\r\ndata: \"Multi\"}}]}\r\n\r\n")
                        .text("line")
                        .done());
  start("chat-1", "Say it.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Multiline");
}

TEST_F(TurnFlow, ToolCallsWrittenInTheTextRunAndLeaveTheText) {
  write_project_file("src/app.ts", "export const a = 1;\n");
  provider_.enqueue(testing::text_reply(
      "I will read it. <tool_call>workspace_read_files\n<arg_key>paths</arg_key><arg_value>[\"src/app.ts\"]"
      "</arg_value></tool_call>"));
  provider_.enqueue(testing::text_reply("It exports a."));
  start("chat-1", "What does the app file export?");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "It exports a.");
  const std::vector<Json> summaries = events.feed("wake_return");
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0]["delta"]["branch"], "execute") << summaries[0].dump();
  EXPECT_EQ(summaries[0]["delta"]["assistantContent"], "I will read it.");
  EXPECT_EQ(summaries[0]["delta"]["expandedActions"][0]["name"], "workspace_read_files");
  // The whole summary of each wake, byte for byte.
  const char* texts[] = {"{\"actor\":\"coding\",\"assistantContent\":\"I will read it.\",\"availableActionNameCount\":9,\"branch\":\"execute\",\"expandFailures\":[],\"expandedActions\":[{\"id\":\"dsml-recovered-1\",\"name\":\"workspace_read_files\",\"transportToolCallId\":\"dsml-recovered-1\"}],\"finishReason\":\"stop\",\"kind\":\"wake_return\",\"model\":\"local/coder\",\"rawFinishReason\":\"stop\",\"reasoning\":\"\",\"reasoningDetails\":null,\"transportToolCalls\":[{\"function\":{\"arguments\":\"{\\\"paths\\\":[\\\"src/app.ts\\\"]}\",\"name\":\"workspace_read_files\"},\"id\":\"dsml-recovered-1\",\"type\":\"function\"}],\"usage\":{\"cached_tokens\":0,\"completion_tokens\":20,\"cost\":0.0,\"prompt_tokens\":100,\"total_tokens\":120}}", "{\"actor\":\"coding\",\"assistantContent\":\"It exports a.\",\"availableActionNameCount\":0,\"branch\":\"text_only\",\"expandFailures\":[],\"expandedActions\":[],\"finishReason\":\"stop\",\"kind\":\"wake_return\",\"model\":\"local/coder\",\"rawFinishReason\":\"stop\",\"reasoning\":\"\",\"reasoningDetails\":null,\"transportToolCalls\":[],\"usage\":{\"cached_tokens\":0,\"completion_tokens\":20,\"cost\":0.0,\"prompt_tokens\":100,\"total_tokens\":120}}"};
  for (std::size_t i = 0; i < summaries.size(); ++i) EXPECT_EQ(*to_json_text(summaries[i]["delta"]), texts[i]) << i;
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string sent = requests[1].body["messages"].dump();
  EXPECT_EQ(sent.find("<tool_call>"), std::string::npos);
  EXPECT_NE(sent.find("export const a = 1;"), std::string::npos);
}

TEST_F(TurnFlow, ACreateCutOffInTransportIsSalvagedAndWritten) {
  // The provider stops mid-argument: the open string is closed and what arrived is saved.
  provider_.enqueue(ReplyScript()
                        .tool_call(0, "call_new", "files_create_new", R"({"path":"notes.md","content":"# Plan\nstep one)")
                        .finish("length")
                        .done());
  provider_.enqueue(testing::text_reply("Saved what I had."));
  start("chat-1", "Write the plan down.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_TRUE(read_project_file("notes.md").starts_with("# Plan\nstep one")) << read_project_file("notes.md");
  const Json failures = events.feed("wake_return")[0]["delta"]["expandFailures"];
  ASSERT_EQ(failures.size(), 1u) << events.feed("wake_return")[0].dump();
  EXPECT_EQ(failures[0]["reason"], "arguments_json_truncated_string_closed");
  EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"].size(), 1u);
}

TEST_F(TurnFlow, CallsThatDoNotExpandWakeTheModelWithWhatWentWrong) {
  provider_.enqueue(testing::tool_reply("call_x", "deploy_everything", {{"now", true}}));
  provider_.enqueue(testing::text_reply("Sorry, I cannot deploy."));
  start("chat-1", "Deploy it.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const std::vector<Json> rewake = events.feed("empty_expand_rewake");
  ASSERT_EQ(rewake.size(), 1u);
  EXPECT_EQ(rewake[0]["delta"]["expandFailures"][0]["reason"], "action_not_available");
  EXPECT_EQ(events.feed("wake_return")[0]["delta"]["branch"], "empty_expand");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string sent = requests[1].body["messages"].dump();
  EXPECT_NE(sent.find("EXPAND FAILURE: prior tool_call(s) did not expand to an executable action."), std::string::npos);
  EXPECT_NE(sent.find("- deploy_everything: action_not_available"), std::string::npos) << sent.substr(0, 3000);
  EXPECT_EQ(events.feed("minted_request").back()["wakeIndex"], 2);
}

TEST_F(TurnFlow, EmptyRepliesRewakeTheModelUpToTheCap) {
  // One empty reply, then text: the turn goes on.
  provider_.enqueue(ReplyScript().finish("stop").done());
  provider_.enqueue(testing::text_reply("Here now."));
  const std::string first_turn = start("chat-1", "Hello?")["turnId"];
  TurnEvents first = until_seal();
  EXPECT_EQ(first.seal["status"], "turn_complete");
  EXPECT_EQ(first.seal["assistantText"], "Here now.");
  // The empty reply's stored trace says why the model was woken again, and the reply's own trace says nothing.
  auto store_file = paths::workspace_history_db_path(host().app_paths(), folder_);
  ASSERT_TRUE(store_file.ok()) << store_file.error();
  auto db = sqlite::Connection::open(*store_file, {.create = false});
  ASSERT_TRUE(db.ok()) << db.error();
  const std::vector<Json> traces = brain::load_turn_model_call_traces(*db, first_turn);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0]["wakeDiagnostic"].dump(),
            R"({"leftMachine":true,"phase":"empty_completion_rewake","reason":"Provider returned no tools and no )"
            R"(speech. Architecture rewakes. This is not a shutoff.","stopKind":null})");
  EXPECT_FALSE(traces[1].contains("wakeDiagnostic")) << traces[1].dump();

  // Nothing but empty replies: after three rewakes the turn ends with a clear message.
  const std::size_t before = provider_.chat_requests().size();
  for (int i = 0; i < 6; ++i) provider_.enqueue(ReplyScript().finish("stop").done());
  start("chat-1", "Hello again?");
  TurnEvents capped = until_seal();
  EXPECT_EQ(capped.seal["status"], "failed");
  EXPECT_EQ(capped.seal["error"], "The model gave no usable reply after 3 retries, so the turn was ended. Try again or pick another model.");
  EXPECT_EQ(provider_.chat_requests().size() - before, 4u);
}

TEST_F(TurnFlow, RunawayReasoningIsBailedOutAndTheNextWakeGetsTheNudge) {
  provider_.enqueue(ReplyScript().reasoning(std::string(34000, 'r')).text("never shown").finish("stop").done());
  provider_.enqueue(ReplyScript::json_reply(testing::forced_tool_reply(
      "vantor_reasoning_bailout", R"({"decisions":"Use the cache.","next_move":"Edit cache.ts."})")));
  provider_.enqueue(testing::text_reply("I will use the cache."));
  const std::string turn_id = start("chat-1", "Think about caching.")["turnId"];
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "I will use the cache.");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].body["tool_choice"]["function"]["name"], "vantor_reasoning_bailout");
  const Json& last = requests[2].body["messages"].back();
  EXPECT_EQ(last["role"], "system");
  const std::string nudge = last["content"];
  EXPECT_TRUE(nudge.starts_with("Your reasoning was halted at the bailout threshold.")) << nudge;
  EXPECT_NE(nudge.find("DECISIONS:\nUse the cache."), std::string::npos);
  EXPECT_NE(nudge.find("NEXT MOVE:\nEdit cache.ts."), std::string::npos);
  // The cut-off wake's trace keeps the reasoning and why it ended, in itself and in its response.
  auto store_file = paths::workspace_history_db_path(host().app_paths(), folder_);
  ASSERT_TRUE(store_file.ok()) << store_file.error();
  auto db = sqlite::Connection::open(*store_file, {.create = false});
  ASSERT_TRUE(db.ok()) << db.error();
  std::vector<Json> cut_off;
  for (const Json& trace : brain::load_turn_model_call_traces(*db, turn_id)) {
    if (trace.value("finishReason", Json()) == "reasoning_bailout") cut_off.push_back(trace);
  }
  ASSERT_EQ(cut_off.size(), 1u);
  EXPECT_EQ(cut_off[0]["reasoning"], std::string(34000, 'r'));
  EXPECT_EQ(cut_off[0]["error"], "reasoning_bailout");
  EXPECT_EQ(cut_off[0]["response"]["reasoning"], std::string(34000, 'r'));
  EXPECT_EQ(cut_off[0]["response"]["finishReason"], "reasoning_bailout");
  // The next wake is wake 2.
  EXPECT_EQ(events.feed("wake_return").back()["wakeIndex"], 2);
  // The bail-out's usage counts into the turn's.
  EXPECT_EQ(events.seal["aggregateUsage"]["total_tokens"], 35 + 120);
}

// A reasoning stream without end, and the condenser's answer to its bail-out.
ReplyScript runaway_reasoning() { return ReplyScript().endless({{"reasoning", "Or should I look at it once more? "}}); }
ReplyScript condensed_reasoning() {
  return ReplyScript::json_reply(testing::forced_tool_reply(
      "vantor_reasoning_bailout", R"({"decisions":"Use the cache.","next_move":"Edit cache.ts."})"));
}

// A model whose reasoning never ends, wake after wake: every one of its requests is cut off at the
// watchdog's mark and bailed out, three in a row; a reply then closes the turn as usual.
TEST_F(TurnFlow, EveryRunawayReasoningIsBailedOut) {
  for (int i = 0; i < 3; ++i) {
    provider_.enqueue(runaway_reasoning());
    provider_.enqueue(condensed_reasoning());
  }
  provider_.enqueue(testing::text_reply("I will use the cache."));
  const std::string turn_id = start("chat-1", "Think about caching.")["turnId"];
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "I will use the cache.");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 7u);
  for (std::size_t i : {1u, 3u, 5u}) {
    EXPECT_EQ(requests[i].body["tool_choice"]["function"]["name"], "vantor_reasoning_bailout") << i;
  }
  std::size_t bailouts = 0;
  for (const Json& summary : events.feed("wake_return")) bailouts += summary["delta"].contains("branch") ? 0 : 1;
  EXPECT_EQ(bailouts, 3u);
  const std::vector<Json> attempts = events.feed("attempt_start");
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_EQ(attempts.back()["wakeIndex"], 4);
  const std::string nudge = requests[6].body["messages"].back().value("content", std::string());
  EXPECT_TRUE(nudge.starts_with("Your reasoning was halted at the bailout threshold.")) << nudge;
}

// A fourth runaway in a row, with no reply between, ends the turn instead of waking the model again.
TEST_F(TurnFlow, AFourthRunawayReasoningInARowEndsTheTurn) {
  for (int i = 0; i < 3; ++i) {
    provider_.enqueue(runaway_reasoning());
    provider_.enqueue(condensed_reasoning());
  }
  provider_.enqueue(runaway_reasoning());
  provider_.enqueue(testing::text_reply("never asked for"));
  start("chat-1", "Think about caching.");
  TurnEvents capped = until_seal();
  EXPECT_EQ(capped.seal["status"], "failed");
  EXPECT_EQ(capped.seal["error"],
            "The model reasoned past 33,000 characters without replying, 4 times in a row, so the turn was ended. "
            "Try again or pick another model.");
  EXPECT_EQ(provider_.chat_requests().size(), 7u);
}

// A refusal (delta "refusal", no content) is the model's reply: shown, sealed as the turn's text,
// and not taken for an empty reply that wakes the model again.
TEST_F(TurnFlow, ARefusalIsTheReplyAndNoRewake) {
  provider_.enqueue(ReplyScript()
                        .delta({{"role", "assistant"}, {"content", nullptr}, {"refusal", "I can't help"}})
                        .delta({{"refusal", " with that."}})
                        .finish("stop")
                        .done());
  for (int i = 0; i < 3; ++i) provider_.enqueue(testing::text_reply("never asked for"));
  start("chat-1", "Do something you refuse.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "I can't help with that.");
  EXPECT_EQ(turn_requests().size(), 1u);
  std::string shown;
  for (const Json& delta : events.feed("assistant")) shown += delta["delta"].value("content", std::string());
  EXPECT_EQ(shown, "I can't help with that.");
}

TEST_F(TurnFlow, LongReasoningOfAToolRoundIsCondensedForTheNextWake) {
  write_project_file("src/app.ts", "export const a = 1;\n");
  provider_.enqueue(ReplyScript()
                        .reasoning(std::string(12000, 'x'))
                        .tool_call(0, "call_read", "workspace_read_files", R"({"paths":["src/app.ts"]})")
                        .finish("tool_calls")
                        .done());
  provider_.enqueue(ReplyScript::json_reply(
      testing::forced_tool_reply("vantor_reasoning_condense", R"({"condensed":"I looked for the export."})")));
  provider_.enqueue(testing::text_reply("It exports a."));
  // A model whose requests carry the assistant's reasoning back.
  Json request = start_request("chat-1", "What does the app export?");
  request["request"]["llm"]["model"] = "qwen/qwen3-coder";
  start(request);
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[1].body.dump().find("vantor_reasoning_condense"), std::string::npos);
  std::string carried;
  for (const Json& message : requests[2].body["messages"]) {
    if (message.value("role", std::string()) == "assistant" && message.contains("tool_calls"))
      carried = message.dump();
  }
  EXPECT_NE(carried.find("I looked for the export."), std::string::npos) << carried.substr(0, 2000);
  EXPECT_EQ(carried.find("xxxxxxxxxx"), std::string::npos);
}

TEST_F(TurnFlow, AStopMidStreamSealsTheTurnAsCancelledAndStoresIt) {
  provider_.enqueue(ReplyScript().text("Working on it").stall());
  start("chat-1", "Take your time.");
  wait_for_feed("assistant");
  stop_turn();
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  EXPECT_FALSE(events.seal.contains("error"));
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  const Json thread = stored_thread("chat-1");
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  EXPECT_EQ(thread["turns"][0]["status"], "cancelled");
  // What the user saw of the reply is stored, marked stopped, so it shows again when read back.
  const Json& raw = thread["turns"][0]["rawEvents"];
  ASSERT_TRUE(raw.is_array()) << thread.dump();
  const Json* reply = nullptr;
  for (const Json& event : raw)
    if (event.value("role", "") == "assistant") reply = &event;
  ASSERT_NE(reply, nullptr) << raw.dump();
  EXPECT_EQ((*reply)["content"], "Working on it");
  EXPECT_EQ((*reply)["metadata"]["stopped"], true);
  EXPECT_EQ((*reply)["metadata"]["error"], "Stopped by you.");
}

TEST_F(TurnFlow, TheNextTurnIsToldWhatAStoppedReplyHadSaid) {
  provider_.enqueue(ReplyScript().text("Half of the plan: rename the export").stall());
  start("chat-1", "Plan the rename.");
  wait_for_feed("assistant");
  stop_turn();
  EXPECT_EQ(until_seal().seal["status"], "cancelled");

  // In the same session, as after a restart, the next request carries what the stopped reply said.
  provider_.enqueue(testing::text_reply("Done."));
  start("chat-1", "Go on.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body["messages"].dump().find("Half of the plan: rename the export"), std::string::npos)
      << requests[1].body["messages"].dump().substr(0, 3000);
}

// The stored events of a turn with this role.
std::vector<Json> events_of(const Json& turn, const std::string& role) {
  std::vector<Json> out;
  for (const Json& event : turn.value("rawEvents", Json::array()))
    if (event.value("role", "") == role) out.push_back(event);
  return out;
}

// How many times the text occurs in a request's messages.
std::size_t occurrences(const Json& body, const std::string& text) {
  const std::string messages = body["messages"].dump();
  std::size_t count = 0;
  for (std::size_t at = messages.find(text); at != std::string::npos; at = messages.find(text, at + 1)) ++count;
  return count;
}

// The app ending while a reply streams (SIGTERM, as a session or service manager ends it) keeps the
// user's message and the reply so far in the thread, the turn marked stopped by the quit (not cut
// off, which is for a kill or a crash); the chat goes on.
TEST_F(TurnFlow, TheAppEndingMidStreamKeepsTheMessageAndTheReplySoFar) {
  provider_.enqueue(ReplyScript().text("First I look at the cart ").text("and then").stall());
  start("chat-1", "Walk me through the checkout.");
  // The window has shown the whole of it, in the pieces it reveals.
  std::string shown;
  while (shown != "First I look at the cart and then") {
    auto feed = host().next_event(testing::kFeedEvent);
    ASSERT_TRUE(feed) << "the reply stopped showing at: " << shown;
    const Json& delta = (*feed)["payload"]["delta"];
    if (delta["kind"] == "assistant" && delta["content"].is_string()) shown += delta["content"].get<std::string>();
  }

  const testing::TestHostExit ended = host().signal_and_wait(SIGTERM);
  EXPECT_FALSE(ended.timed_out) << ended.err;
  EXPECT_EQ(ended.exit_code, 128 + SIGTERM) << ended.err;

  start_host_again();
  SetUp();
  const Json thread = stored_thread("chat-1");
  ASSERT_TRUE(thread.is_object()) << thread.dump() << ended.err;
  ASSERT_TRUE(thread.is_object()) << thread.dump() << ended.err;
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  const Json& turn = thread["turns"][0];
  EXPECT_EQ(turn["status"], "cancelled") << turn.dump();
  EXPECT_EQ(turn["userMessage"]["content"], "Walk me through the checkout.") << turn.dump();
  const std::vector<Json> user = events_of(turn, "user");
  ASSERT_EQ(user.size(), 1u) << turn.dump();
  EXPECT_EQ(user[0]["content"], "Walk me through the checkout.");
  const std::vector<Json> reply = events_of(turn, "assistant");
  ASSERT_EQ(reply.size(), 1u) << turn.dump();
  EXPECT_EQ(reply[0]["content"], "First I look at the cart and then");
  EXPECT_EQ(reply[0]["metadata"]["stopped"], true) << reply[0].dump();
  EXPECT_EQ(reply[0]["metadata"]["error"], "Stopped when the app quit.") << reply[0].dump();

  // The next turn carries the earlier message once, and the reply as it was kept.
  provider_.enqueue(testing::text_reply("Then you pay."));
  start("chat-1", "Go on.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const std::vector<testing::ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(occurrences(requests[1].body, "Walk me through the checkout."), 1u) << requests[1].body.dump();
  EXPECT_EQ(occurrences(requests[1].body, "First I look at the cart and then"), 1u) << requests[1].body.dump();
  const Json after = stored_thread("chat-1");
  ASSERT_EQ(after["turns"].size(), 2u) << after.dump();
  EXPECT_EQ(after["turns"][1]["status"], "turn_complete");
}

TEST_F(TurnFlow, AStopWhileAToolWaitsForTheWindowStopsTheTurn) {
  provider_.enqueue(testing::tool_reply(
      "call_ask", "user_ask_question",
      {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}));
  start("chat-1", "Set up the database.");
  auto request = host().next_event(testing::kRequestEvent);
  ASSERT_TRUE(request);
  EXPECT_EQ((*request)["payload"]["action"], "host_turn_ask");
  // The question goes out on what the turn tells the window about itself and the round's reply.
  Json body = (*request)["payload"]["body"];
  ASSERT_TRUE(body["sessionId"].is_string()) << body.dump();
  ASSERT_TRUE(body["turnId"].is_string()) << body.dump();
  body.erase("sessionId");
  body.erase("turnId");
  const Json question = Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}});
  const std::string arguments = Json{{"questions", question}}.dump();
  Json expected = {{"assistantContent", ""},
                   {"chatId", "chat-1"},
                   {"jobId", ""},
                   {"questions", question},
                   {"reasoning", ""},
                   {"reasoningDetails", nullptr},
                   {"roduzazedDriven", false},
                   {"threadId", "chat-1"},
                   {"toolId", "call_ask"},
                   {"toolName", "user_ask_question"},
                   {"tools", Json::array({Json{{"arguments", Json{{"questions", question}}},
                                               {"id", "call_ask"},
                                               {"name", "user_ask_question"},
                                               {"transportToolCallId", "call_ask"}}})},
                   {"transportToolCalls",
                    Json::array({Json{{"function", {{"arguments", arguments}, {"name", "user_ask_question"}}},
                                      {"id", "call_ask"},
                                      {"type", "function"}}})},
                   {"wakeIndex", 1}};
  ASSERT_TRUE(body.contains("mode") && body.contains("usage")) << body.dump();
  for (const char* key : {"mode", "usage", "windowLabel"}) {
    if (body.contains(key)) expected[key] = body.at(key);
  }
  EXPECT_EQ(body.dump(), expected.dump());
  stop_turn();
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(TurnFlow, AnAnsweredQuestionGoesBackToTheModel) {
  provider_.enqueue(testing::tool_reply(
      "call_ask", "user_ask_question",
      {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}));
  provider_.enqueue(testing::text_reply("Postgres it is."));
  start("chat-1", "Set up the database.");
  TurnEvents events = until_seal([](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_ask") return std::nullopt;
    return Json{{"ok", true}, {"answers", {{"db", {{"type", "other"}, {"text", "Postgres please"}}}}}};
  });
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(tool_message(requests[1].body, "call_ask").find("Postgres please"), std::string::npos)
      << tool_message(requests[1].body, "call_ask");
}

TEST_F(TurnFlow, AGemini3CallWithoutItsThoughtSignatureIsReportedAndStillRuns) {
  write_project_file("src/app.ts", "export const a = 1;\n");
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::text_reply("It exports a."));
  Json request = start_request("chat-1", "What does the app export?");
  request["request"]["llm"]["model"] = " Google/Gemini-3-Pro ";
  start(request);
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const std::vector<Json> warnings = events.feed("gemini_thought_signature_stripped");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0]["delta"]["detail"].get<std::string>().find("Gemini 3 tool call arrived without"),
            std::string::npos);
  EXPECT_EQ(events.feed("tool_results").size(), 1u);
}

TEST_F(TurnFlow, ANewTurnOnTheChatStopsTheRunningOneAndKeepsItsWindow) {
  provider_.enqueue(ReplyScript().stall_before_head());
  start("chat-1", "First thought.");
  // The first turn's attempt is reported before its request is on the wire: a second turn started
  // before the request arrived would stop it unsent, and the stall would answer the second turn.
  ASSERT_TRUE(provider_.wait_for_chat_requests(1)) << "the first turn sent no request";
  provider_.enqueue(testing::tool_reply(
      "call_ask", "user_ask_question",
      {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}));
  provider_.enqueue(testing::text_reply("Postgres it is."));
  start("chat-1", "Second thought.");
  // The second turn's question still reaches the window after the first turn's task has ended. It
  // may come before the first turn's seal, so the window answers it wherever it comes.
  const auto answer = [](const Json& request) -> std::optional<Json> {
    if (request.value("action", std::string()) != "host_turn_ask") return std::nullopt;
    return Json{{"ok", true}, {"answers", {{"db", {{"type", "other"}, {"text", "Postgres"}}}}}};
  };
  TurnEvents first = until_seal(answer);
  EXPECT_EQ(first.seal.value("status", ""), "cancelled") << first.seal.dump();
  TurnEvents second = until_seal(answer);
  EXPECT_EQ(second.seal.value("status", ""), "turn_complete") << second.seal.dump();
  EXPECT_EQ(second.seal.value("assistantText", ""), "Postgres it is.");
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
}

}  // namespace
}  // namespace quorvex::host_turn
