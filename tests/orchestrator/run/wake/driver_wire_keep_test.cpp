// The driver's message texts kept from wake to wake: a wake's messages that read as the last wake's are
// lent their texts, what is new or changed is written, and the bodies are the wake builder's bytes.

#include "orchestrator/run/wake/driver_wire_keep.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "llm/request_body.h"
#include "llm/sent_body_text.h"
#include "orchestrator/driver/driver_messages.h"

namespace quorvex::orchestrator::run {
namespace {

using llm::test_support::sent_body_text;

constexpr const char* kModel = "anthropic/claude-opus-5";

OrchestratorBrief a_brief() {
  OrchestratorBrief brief;
  brief.project_folder = "/work/shop";
  brief.outcome_intent = "Set the total and keep a plan.";
  return brief;
}

PrepReceipt a_prep(std::string tree) {
  PrepReceipt prep;
  prep.polish_directives = "Keep it \"tidy\".";
  prep.responsibilities_map = "src/app.ts: the totals";
  prep.current_world_state = std::move(tree);
  return prep;
}

void add_round(OrchestratorSession& session, int round) {
  const std::string n = std::to_string(round);
  session.turns.push_back({"user", "Step " + n + ": set the total to " + n + ".", "a"});
  session.turns.push_back({"assistant", "The total is " + n + ".\n\t\"done\"", "a"});
}

std::string written(const std::vector<llm::ProviderChatMessage>& messages, bool house) {
  const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"hand_off"}})")};
  return sent_body_text(llm::write_wake_chat_request(kModel, messages, tools, 0.2, "thread-1", house));
}

std::string built(const std::vector<llm::ProviderChatMessage>& messages, bool house) {
  const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"hand_off"}})")};
  return llm::build_wake_chat_request_body(kModel, messages, tools, 0.2, "thread-1", house)
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(DriverWireKeepTest, AWakesMessagesThatReadAsTheLastWakesAreLentTheirTextsAndTheRestWritten) {
  for (const bool house : {true, false}) {
    SCOPED_TRACE(house ? "house" : "plain");
    DriverWireKeep keep;
    OrchestratorSession session;
    session.coding_thread_id = "thread-1";
    session.latest_current_versions_content = "CURRENT VERSIONS\nsrc/app.ts";
    add_round(session, 1);
    std::vector<llm::ProviderChatMessage> first =
        build_orchestrator_driver_messages(a_brief(), session, a_prep("src/\n  app.ts"));
    keep.lend(first);  // nothing kept yet
    for (const llm::ProviderChatMessage& message : first) EXPECT_EQ(message.kept_wire, nullptr);
    const std::string first_body = written(first, house);
    EXPECT_EQ(first_body, built(first, house));
    keep.keep(first);

    // The next wake: one more round, another folder tree, the same seat and prompts.
    add_round(session, 2);
    std::vector<llm::ProviderChatMessage> next =
        build_orchestrator_driver_messages(a_brief(), session, a_prep("src/\n  app.ts\nnotes/\n  plan.md"));
    keep.lend(next);
    std::size_t lent = 0;
    for (const llm::ProviderChatMessage& message : next) {
      const llm::ProviderChatMessage* twin = nullptr;
      for (const llm::ProviderChatMessage& before : first)
        if (before.role == message.role && before.content == message.content) twin = &before;
      if (twin != nullptr) {
        EXPECT_EQ(message.kept_wire, twin->kept_wire) << message.content;
        ++lent;
      } else {
        EXPECT_EQ(message.kept_wire, nullptr) << message.content;
      }
    }
    EXPECT_EQ(lent, first.size() - 1) << "all but the folder tree";
    EXPECT_EQ(written(next, house), built(next, house));

    // A twin that differs in a field the wire reads is not lent the text: it is written anew.
    std::vector<llm::ProviderChatMessage> changed = build_orchestrator_driver_messages(a_brief(), session, a_prep("x"));
    for (llm::ProviderChatMessage& message : changed) message.cache_ephemeral = !message.cache_ephemeral;
    keep.lend(changed);
    for (const llm::ProviderChatMessage& message : changed) EXPECT_EQ(message.kept_wire, nullptr) << message.content;
    EXPECT_EQ(written(changed, house), built(changed, house));
  }
}

// The run loop's wake and a lookahead wake beside a coding turn lend and keep on one keep at once.
TEST(DriverWireKeepTest, TwoWakesAtOnceShareOneKeep) {
  DriverWireKeep keep;
  OrchestratorSession session;
  add_round(session, 1);
  std::vector<llm::ProviderChatMessage> seed = build_orchestrator_driver_messages(a_brief(), session, a_prep("src/"));
  (void)written(seed, true);
  keep.keep(seed);
  const std::string expected = built(seed, true);
  std::vector<std::thread> wakes;
  std::vector<std::string> bodies(2);
  for (std::size_t at = 0; at < bodies.size(); ++at) {
    wakes.emplace_back([&, at] {
      for (int wake = 0; wake < 200; ++wake) {
        std::vector<llm::ProviderChatMessage> messages =
            build_orchestrator_driver_messages(a_brief(), session, a_prep("src/"));
        keep.lend(messages);
        bodies[at] = written(messages, true);
        keep.keep(messages);
      }
    });
  }
  for (std::thread& wake : wakes) wake.join();
  for (const std::string& body : bodies) EXPECT_EQ(body, expected);
}

}  // namespace
}  // namespace quorvex::orchestrator::run
