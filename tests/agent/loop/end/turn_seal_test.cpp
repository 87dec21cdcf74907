#include "agent/loop/end/turn_seal.h"

#include <gtest/gtest.h>

#include "brain/model_call_traces.h"
#include "brain/thread_load.h"
#include "paths/brain_paths.h"
#include "testing/temp_dir.h"
#include "agent/turn/snapshot/settled_tool_events.h"

namespace quorvex::turn {
namespace {

using host_turn::emit_seal_host_turn;

struct Sent {
  std::optional<std::string> window;
  std::string event;
  Json payload;
};

class TurnSeal : public ::testing::Test {
 protected:
  TurnSnapshotState state() {
    TurnSnapshotState s;
    s.turn_id = "turn-1";
    s.thread_id = "thread-1";
    s.user_text = "Go";
    s.started_at = "2026-12-18T10:00:00Z";
    s.model = "model-x";
    s.first_round = 1;
    s.usage = llm::LlmUsage{10, 2, 12, 0, 0.01};
    s.segments.push_back({"Partial answer", "", {}});
    return s;
  }

  host_turn::HostTurnSeal base() {
    host_turn::HostTurnSeal seal;
    seal.window_label = "main";
    seal.mode = "human";
    return seal;
  }

  brain::HistoryStore& store() {
    auto opened = stores.open(*paths::workspace_history_db_path(app, std::nullopt));
    if (!opened.ok()) throw std::runtime_error(opened.error());
    return **opened;
  }

  // The turn as the loader gives it (its stored metadata spread over it), with its traces.
  Json stored_turn() {
    auto thread = brain::load_stored_thread(store(), "thread-1");
    if (!thread.ok() || !*thread) throw std::runtime_error("no stored thread");
    Json turn = (**thread)["turns"].back();
    auto reader = store().reader();
    turn["modelCallTraces"] = brain::load_turn_model_call_traces(*reader, turn["id"].get<std::string>());
    return turn;
  }

  feed::HostTurnEventEmitter emitter() {
    return [this](const std::optional<std::string>& window, const std::string& event, const Json& payload) {
      sent.push_back({window, event, payload});
    };
  }

  testing::TempDir dir;
  ports::AppPaths app{dir.path() / "data", dir.path() / "cache", dir.path() / "config", dir.path()};
  brain::HistoryStores stores;
  TurnStoreAccess access{app, stores};
  std::vector<Sent> sent;
};

TEST_F(TurnSeal, FailedTurnWithdrawsRunningFacesTracesTheFailureStoresAndSeals) {
  TurnSnapshotState s = state();
  s.running_paint_ids = {"call-1", "call-2"};
  s.model_call_traces.push_back(
      Json{{"requestBody", {{"model", "model-x"}, {"messages", {{{"role", "user"}}}}}}});
  s.model_call_traces.push_back(Json{{"requestBody", {{"messages", Json::array()}}}});
  records::HostTurnLlmOverlay llm;
  llm.provider = "openrouter";
  llm.model = "model-x";
  llm.api_key = "sk-secret";

  emit_seal_host_turn(emitter(), access, s, " turn-1 ", "failed", std::string("HTTP 500"), base(), llm);

  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].event, feed::kHostTurnFeedEvent);
  EXPECT_EQ(sent[0].window, "main");
  EXPECT_EQ(sent[0].payload["delta"],
            Json::parse(R"({"kind":"abandon_running_paints","ids":["call-1","call-2"]})"));
  EXPECT_EQ(sent[0].payload["turnId"], "turn-1");
  EXPECT_TRUE(s.running_paint_ids.empty());

  EXPECT_EQ(sent[1].event, feed::kHostTurnNotifyEvent);
  const Json& body = sent[1].payload["body"];
  EXPECT_EQ(sent[1].payload["action"], "seal_host_turn");
  EXPECT_EQ(body["turnId"], "turn-1");
  EXPECT_EQ(body["assistantLiveId"], "assistant_turn-1");
  EXPECT_EQ(body["threadId"], "thread-1");
  EXPECT_EQ(body["chatId"], "thread-1");
  EXPECT_EQ(body["status"], "failed");
  EXPECT_EQ(body["error"], "HTTP 500");
  EXPECT_EQ(body["mode"], "human");
  EXPECT_EQ(body["llm"]["model"], "model-x");
  EXPECT_FALSE(body.contains("delta"));
  EXPECT_EQ(body["aggregateUsage"],
            Json::parse(R"({"prompt_tokens":10,"completion_tokens":2,"total_tokens":12,
                                                     "cached_tokens":0,"cost":0.01})"));
  for (const Sent& event : sent) EXPECT_EQ(event.payload.dump().find("sk-secret"), std::string::npos);

  const Json turn = stored_turn();
  EXPECT_EQ(turn["status"], "failed");
  EXPECT_EQ(turn["error"], "HTTP 500");
  const Json& traces = turn["modelCallTraces"];
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(traces[2]["error"], "HTTP 500");
  EXPECT_EQ(traces[2]["iteration"], 1);
  EXPECT_EQ(traces[2]["messageCount"], 0);
  EXPECT_EQ(traces[2]["requestBody"], traces[0]["requestBody"]);
  EXPECT_EQ(traces[2]["wakeDiagnostic"]["stopKind"], "transport");
}

TEST_F(TurnSeal, BlankErrorAddsTheTraceButNoErrorMember) {
  TurnSnapshotState s = state();
  s.first_round = 3;
  emit_seal_host_turn(emitter(), access, s, "turn-1", "failed", std::string("  "), base(), std::nullopt);
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].payload["body"];
  EXPECT_FALSE(body.contains("error"));
  EXPECT_EQ(body["assistantLiveId"], "turn-1:wake:3:assistant");
  const Json traces = stored_turn()["modelCallTraces"];
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0]["requestBody"], (Json{{"model", "model-x"}}));
}

TEST_F(TurnSeal, CancelledTurnKeepsAGivenLiveIdAndAnEarlierFailureTrace) {
  TurnSnapshotState s = state();
  s.model_call_traces.push_back(Json{{"response", {{"error", "earlier"}}}});
  host_turn::HostTurnSeal payload = base();
  payload.assistant_live_id = "live-7";
  emit_seal_host_turn(emitter(), access, s, "turn-1", "cancelled", std::nullopt, payload, std::nullopt);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload["body"]["assistantLiveId"], "live-7");
  EXPECT_EQ(sent[0].payload["body"]["status"], "cancelled");
  const Json turn = stored_turn();
  EXPECT_EQ(turn["modelCallTraces"].size(), 1u);
  EXPECT_EQ(turn["stopped"], true);
  EXPECT_EQ(turn["rawEvents"].back()["metadata"]["error"], "Stopped by you.");

  TurnSnapshotState with_error = state();
  with_error.model_call_traces.push_back(Json{{"error", "earlier"}});
  emit_seal_host_turn(emitter(), access, with_error, "turn-1", "failed", std::string("later"), base(),
                      std::nullopt);
  EXPECT_EQ(stored_turn()["modelCallTraces"].size(), 1u);
}

TEST(SettledToolEvents, FinishedEventsTakeTheirIdsAndFlightIdsOut) {
  TurnSnapshotState s;
  s.running_paint_ids = {"a", "flight-a", "b", "c", "d"};
  const auto receipt = [](std::string id, std::string status, Json metadata = Json()) {
    tools::ToolReceipt made;
    made.id = std::move(id);
    made.status = std::move(status);
    made.metadata = std::move(metadata);
    return made;
  };
  const std::vector<tools::ToolReceipt> round = {
      receipt(" a ", " done ", Json{{"mutationFlightId", "flight-a"}}),
      receipt("b", "running"),
      receipt("c", "Error"),
      receipt("d", "stopped", Json{{"mutationFlightId", "  "}}),
      receipt("", "error", Json("flight")),
  };
  note_settled_tool_events(s, round);
  EXPECT_EQ(s.running_paint_ids, (std::vector<std::string>{"b", "c"}));
  note_settled_tool_events(s, std::vector<tools::ToolReceipt>{receipt("b", "")});
  note_settled_tool_events(s, {});
  EXPECT_EQ(s.running_paint_ids, (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace quorvex::turn
