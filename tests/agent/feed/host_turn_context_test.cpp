#include "agent/feed/host_turn_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::feed {
namespace {

struct Sent {
  std::optional<std::string> window;
  std::string event;
  Json payload;
};

TEST(FeedHostTurnContext, ContextKeys) {
  records::TurnPolicy blank_slot = records::window_turn_policy();
  blank_slot.coding_slot = "  ";
  Json human = build_host_turn_context("job-1", "thread-1", blank_slot, std::nullopt);
  EXPECT_EQ(human, (Json{{"jobId", "job-1"}, {"threadId", "thread-1"}, {"chatId", "thread-1"},
                         {"mode", "human"}, {"roduzazedDriven", false}}));
  records::TurnPolicy driven_policy = records::orchestrated_window_turn_policy();
  driven_policy.coding_slot = " B ";
  Json driven = build_host_turn_context("", "t", driven_policy, std::string(" main "));
  EXPECT_EQ(driven["mode"], "roduzazed");
  EXPECT_EQ(driven["windowLabel"], "main");
  EXPECT_EQ(driven["roduzazedSlot"], "b");
}

TEST(FeedHostTurnContext, FeedAndNotifyRoutesWithoutApiKey) {
  std::vector<Sent> sent;
  HostTurnEventEmitter emit = [&](const std::optional<std::string>& window, const std::string& event,
                                  const Json& payload) { sent.push_back({window, event, payload}); };
  records::HostTurnLlmOverlay llm;
  llm.provider = "openrouter";
  llm.model = "m";
  llm.api_key = "sk-secret";
  llm.endpoint = "  ";
  llm.open_router_provider = Json{{"order", Json::array({"a"})}};

  emit_host_turn_event(emit, "project_host_feed", Json{{"windowLabel", "w1"}, {"x", 1}}, llm);
  emit_host_turn_event(emit, "seal_host_turn", Json{{"y", 2}}, std::nullopt);

  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].event, kHostTurnFeedEvent);
  EXPECT_EQ(sent[0].window, "w1");
  EXPECT_EQ(sent[0].payload["llm"],
            (Json{{"provider", "openrouter"}, {"model", "m"}, {"openRouterProvider", {{"order", {"a"}}}}}));
  EXPECT_EQ(sent[0].payload.dump().find("sk-secret"), std::string::npos);

  EXPECT_EQ(sent[1].event, kHostTurnNotifyEvent);
  EXPECT_EQ(sent[1].window, std::nullopt);
  EXPECT_EQ(sent[1].payload, (Json{{"action", "seal_host_turn"}, {"body", {{"y", 2}}}, {"windowLabel", nullptr}}));
}

TEST(FeedHostTurnContext, TheWindowIsThePayloadsLabelWhenItIsANonBlankText) {
  struct Case {
    Json payload;
    std::optional<std::string> window;
  };
  const std::vector<Case> cases = {
      {Json{{"windowLabel", " w1 "}, {"jobId", "j"}}, "w1"},
      {Json{{"windowLabel", "   "}}, std::nullopt},
      {Json{{"windowLabel", 5}}, std::nullopt},
      {Json{{"windowLabel", {{"w", 1}}}}, std::nullopt},
      {Json{{"windowLabel", nullptr}}, std::nullopt},
      {Json{{"other", "w1"}}, std::nullopt},
      {Json::array({"w1"}), std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Sent> sent;
    HostTurnEventEmitter emit = [&](const std::optional<std::string>& window, const std::string& event,
                                    const Json& payload) { sent.push_back({window, event, payload}); };
    emit_host_turn_event(emit, "project_host_feed", c.payload, std::nullopt);
    emit_host_turn_event(emit, "seal_host_turn", c.payload, std::nullopt);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].window, c.window) << c.payload.dump();
    EXPECT_EQ(sent[1].window, c.window) << c.payload.dump();
    EXPECT_EQ(sent[1].payload["windowLabel"], c.window ? Json(*c.window) : Json(nullptr)) << c.payload.dump();
  }
}

TEST(FeedHostTurnContext, SettingsCarryAnyOpenRouterProviderValue) {
  struct Case {
    const char* name;
    std::optional<Json> routing;
    Json llm;
  };
  const std::vector<Case> cases = {
      {"an object", Json{{"sort", "price"}}, {{"model", "m"}, {"openRouterProvider", {{"sort", "price"}}}}},
      {"an array", Json::array({"a", "b"}), {{"model", "m"}, {"openRouterProvider", {"a", "b"}}}},
      {"a text", Json("fastest"), {{"model", "m"}, {"openRouterProvider", "fastest"}}},
      {"null", Json(nullptr), {{"model", "m"}, {"openRouterProvider", nullptr}}},
      {"none", std::nullopt, {{"model", "m"}}},
  };
  for (const Case& c : cases) {
    records::HostTurnLlmOverlay llm;
    llm.model = "m";
    llm.endpoint = " http://127.0.0.1:9/v1 ";
    llm.open_router_provider = c.routing;
    Json expected = c.llm;
    expected["endpoint"] = "http://127.0.0.1:9/v1";
    EXPECT_EQ(host_turn_llm_json(llm), expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::feed
