// The card a job leaves in its chat, as the window's cards carry it: every member in its shape, byte
// for byte, for a full card, a resumed one and a blank one.

#include "orchestrator/table/session_cards.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorvex::orchestrator::table {
namespace {

TEST(SessionCardPayload, EveryMemberInItsShape) {
  SessionCard full;
  full.thread_id = " chat-1 ";
  full.job_id = " job-1 ";
  full.status = " paused ";
  full.job_kind = " lite ";
  full.summary = " Waiting. ";
  full.outcome_intent = " A cart ";
  full.project_folder = " /w/shop ";
  full.briefing = " Add the cart. ";
  full.pause_reason = " tokens ";
  full.has_seal = true;
  full.usage = OrchestratorJobUsage{10, 2, 12, 4, 2, 0.5};
  SessionCard resumed = full;
  resumed.status = "resumed";
  SessionCard no_tokens = full;
  no_tokens.usage->total_tokens = 0;
  no_tokens.usage->cost = std::numeric_limits<double>::infinity();
  no_tokens.pause_reason = "  ";
  SessionCard blank;
  blank.usage = OrchestratorJobUsage{1, 1, 2, 0, 1, std::numeric_limits<double>::infinity()};
  struct Case {
    const char* name;
    const SessionCard& card;
    std::string payload;
  };
  const Case cases[] = {
      {"full", full,
       R"({"briefing":"Add the cart.","hasSeal":true,"jobId":"job-1","jobKind":"lite","outcomeIntent":"A cart",)"
       R"("pauseReason":"tokens","projectFolder":"/w/shop","status":"paused","summary":"Waiting.","threadId":"chat-1",)"
       R"("usage":{"cached_tokens":4,"completion_tokens":2,"cost":0.5,"prompt_tokens":10,"total_tokens":12,"wake_count":2}})"},
      {"resumed", resumed,
       R"({"briefing":"Add the cart.","hasSeal":true,"jobId":"job-1","jobKind":"lite","outcomeIntent":"A cart",)"
       R"("projectFolder":"/w/shop","status":"resumed","summary":"","threadId":"chat-1"})"},
      {"no tokens", no_tokens,
       R"({"briefing":"Add the cart.","hasSeal":true,"jobId":"job-1","jobKind":"lite","outcomeIntent":"A cart",)"
       R"("projectFolder":"/w/shop","status":"paused","summary":"Waiting.","threadId":"chat-1"})"},
      {"blank", blank,
       R"({"hasSeal":false,"jobId":"","status":"started","summary":"","threadId":"",)"
       R"("usage":{"cached_tokens":0,"completion_tokens":1,"cost":null,"prompt_tokens":1,"total_tokens":2,"wake_count":1}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(session_card_payload(c.card).dump(), c.payload) << c.name;
}

}  // namespace
}  // namespace quorvex::orchestrator::table
