#include "agent/feed/host_turn_feed_records.h"

#include <gtest/gtest.h>

namespace quorvex::feed {
namespace {

HostTurnFeedIdentity identity() {
  HostTurnFeedIdentity id;
  id.job_id = "job-1";
  id.chat_id = "chat-1";
  id.policy = records::orchestrated_window_turn_policy();
  id.policy.coding_slot = " Coder ";
  id.window_label = " main ";
  id.session_id = "session-1";
  id.turn_id = "turn-1";
  id.wake_index = 2;
  return id;
}

TEST(HostTurnFeedRecords, AssistantTextRecordHasTheContextWithoutJobId) {
  EXPECT_EQ(write_feed_record(build_feed_delta(identity(), "Checking the gate.")), Json::parse(R"({
    "jobId": "", "threadId": "chat-1", "chatId": "chat-1", "mode": "roduzazed", "roduzazedDriven": true,
    "windowLabel": "main", "roduzazedSlot": "coder", "sessionId": "session-1", "turnId": "turn-1", "wakeIndex": 2,
    "delta": {"kind": "assistant", "content": "Checking the gate."}
  })"));
  EXPECT_EQ(build_host_turn_feed_record(identity(), Json{{"kind", "x"}})["jobId"], "job-1");
}

TEST(HostTurnFeedRecords, MintedRequestCarriesTheMarksThatAreSet) {
  MintedRequestEvent waiting;
  waiting.model = "m";
  waiting.provider_wait = true;
  EXPECT_EQ(build_minted_request_event(waiting).dump(), R"({"kind":"minted_request","model":"m","providerWait":true})");
  MintedRequestEvent triage;
  triage.model = "m";
  triage.triage = true;
  triage.triage_mode = "quality";
  EXPECT_EQ(build_minted_request_event(triage).dump(),
            R"({"kind":"minted_request","model":"m","triage":true,"triageMode":"quality"})");
  MintedRequestEvent plain;
  plain.model = "m";
  EXPECT_EQ(build_minted_request_event(plain).dump(), R"({"kind":"minted_request","model":"m"})");
}

TEST(HostTurnFeedRecords, AbandonedPaintsGoOutOnceWithTheSettings) {
  std::vector<std::pair<std::string, Json>> sent;
  const HostTurnEventEmitter emit = [&](const std::optional<std::string>&, const std::string& event,
                                        const Json& payload) { sent.emplace_back(event, payload); };
  emit_abandon_running_paints(emit, identity(), {}, std::nullopt);
  EXPECT_TRUE(sent.empty());
  records::HostTurnLlmOverlay llm;
  llm.provider = "openrouter";
  llm.model = "m";
  emit_abandon_running_paints(emit, identity(), {"c1", "c2"}, llm);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, kHostTurnFeedEvent);
  EXPECT_EQ(sent[0].second["delta"], Json::parse(R"({"kind":"abandon_running_paints","ids":["c1","c2"]})"));
  EXPECT_EQ(sent[0].second["llm"]["model"], "m");
  EXPECT_EQ(sent[0].second.dump(),  // the record as the window gets it
            R"({"chatId":"chat-1","delta":{"ids":["c1","c2"],"kind":"abandon_running_paints"},)"
            R"("jobId":"job-1","llm":{"model":"m","provider":"openrouter"},"mode":"roduzazed",)"
            R"("roduzazedDriven":true,"roduzazedSlot":"coder","sessionId":"session-1",)"
            R"("threadId":"chat-1","turnId":"turn-1","wakeIndex":2,"windowLabel":"main"})");
}

}  // namespace
}  // namespace quorvex::feed
