// The details of a Lite job's start, loop and finish that the end-to-end tests cannot pin down: the
// receipt path, the pause summaries, the notes the interjections append, the finish event's payload,
// the stored interjection exchange, the interjection prompt, and a start that cannot spawn its task.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "orchestrator/host/host_backend_fixture.h"
#include "orchestrator/lite/lite_finish.h"
#include "orchestrator/lite/lite_interjection.h"
#include "orchestrator/lite/lite_job.h"
#include "orchestrator/lite/lite_job_loop.h"
#include "orchestrator/lite/lite_job_start.h"
#include "orchestrator/table/lite_finished_event.h"
#include "support/time.h"

namespace quorvex::orchestrator::lite {
namespace {

TEST(LiteReceiptPath, NamesTheUtcSecondAndTheJobIdsFirstEightCharacters) {
  const auto at = *parse_rfc3339("2025-03-01T14:05:02.750Z");
  struct Case {
    const char* job_id;
    const char* path;
  };
  for (const Case& c : {Case{"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d", "_RoduzazedHandback/20250301T140502Z_1a2b3c4d.md"},
                        Case{"12-34-5678-9abc", "_RoduzazedHandback/20250301T140502Z_12345678.md"},
                        Case{"abc", "_RoduzazedHandback/20250301T140502Z_abc.md"}}) {
    EXPECT_EQ(lite_receipt_path(at, c.job_id), c.path) << c.job_id;
  }
}

TEST(LitePauseSummary, IsTheLabelThenTheTrimmedDetail) {
  EXPECT_EQ(lite_pause_summary(PauseReason::kUser, " \n"), "Paused by you.");
  EXPECT_EQ(lite_pause_summary(PauseReason::kTokens, "  out of credit \n"),
            "Paused. Provider credits or token limit. out of credit");
  EXPECT_EQ(lite_pause_summary(PauseReason::kProvider, "error (503 x)"), "Paused. Model provider error. error (503 x)");
}

TEST(LiteInterjectionNotes, JoinTheAnswersInOrderWithBlankLines) {
  struct Case {
    std::string notes;
    std::vector<std::string> guidance;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", {"first", "second"}, "first\n\nsecond"},
      {"earlier", {"next"}, "earlier\n\nnext"},
      {"  \n", {"next"}, "next"},
      {"earlier", {}, "earlier"},
  };
  for (const Case& c : cases) {
    std::string notes = c.notes;
    append_interjection_notes(notes, c.guidance);
    EXPECT_EQ(notes, c.expected) << c.notes;
  }
}

TEST(LiteFinishedPayload, CarriesEveryKeyWithNullsForWhatIsAbsent) {
  orchestrator::table::LiteFinishedReport report;
  report.job_id = "job-1";
  report.status = "paused";
  report.summary = "Paused. Model provider error.";
  report.outcome_intent = "Ship it.";
  report.project_folder = "/p";
  report.rounds = 3;
  report.usage.prompt_tokens = 10;
  report.usage.wake_count = 2;
  report.usage.cost = 0.5;
  report.pause_reason = "provider";
  const Json payload = orchestrator::table::lite_finished_payload(report);
  EXPECT_EQ(payload, (Json{{"kind", "codingRoduzazedLiteFinished"},
                           {"jobKind", "lite"},
                           {"jobId", "job-1"},
                           {"status", "paused"},
                           {"summary", "Paused. Model provider error."},
                           {"threadId", nullptr},
                           {"outcomeIntent", "Ship it."},
                           {"projectFolder", "/p"},
                           {"rounds", 3},
                           {"usage",
                            {{"promptTokens", 10},
                             {"completionTokens", 0},
                             {"totalTokens", 0},
                             {"cachedTokens", 0},
                             {"wakeCount", 2},
                             {"cost", 0.5}}},
                           {"blocker", nullptr},
                           {"pauseReason", "provider"}}));
}

TEST(LiteInterjectExchange, StoresTheReplyOrTheFailureNeverTheNoteAsAReply) {
  const Json pending = lite_interject_turn_json("t1", "Use blue.", InterjectAnswer{}, "m", "2026-01-01T00:00:00Z",
                                                "2026-01-01T00:00:09Z");
  EXPECT_TRUE(pending["completedAt"].is_null());
  ASSERT_EQ(pending["rawEvents"].size(), 1u);
  EXPECT_EQ(pending["rawEvents"][0]["id"], "t1:user");
  EXPECT_EQ(pending["userMessage"]["metadata"]["liteInterject"], true);

  const Json blank = lite_interject_turn_json("t1", "Use blue.", InterjectAnswer{std::string("  "), std::nullopt}, "m",
                                              "2026-01-01T00:00:00Z", "2026-01-01T00:00:09Z");
  EXPECT_TRUE(blank["completedAt"].is_null());
  EXPECT_EQ(blank["rawEvents"].size(), 1u);

  const Json replied = lite_interject_turn_json("t1", "Use blue.", InterjectAnswer{std::string(" Blue it is. "), {}},
                                                "m", "2026-01-01T00:00:00Z", "2026-01-01T00:00:09Z");
  EXPECT_EQ(replied["completedAt"], "2026-01-01T00:00:09Z");
  ASSERT_EQ(replied["rawEvents"].size(), 2u);
  const Json& reply = replied["rawEvents"][1];
  EXPECT_EQ(reply["id"], "t1:interject");
  EXPECT_EQ(reply["role"], "assistant");
  EXPECT_EQ(reply["content"], "Blue it is.");
  EXPECT_EQ(reply["metadata"]["actor"], "roduzazed");
  EXPECT_EQ(reply["metadata"]["turnCompletedAt"], "2026-01-01T00:00:09Z");

  const Json failed = lite_interject_turn_json("t1", "Use blue.", InterjectAnswer{std::nullopt, std::string("error (401 x)")},
                                               "m", "2026-01-01T00:00:00Z", "2026-01-01T00:00:09Z");
  EXPECT_EQ(failed["completedAt"], "2026-01-01T00:00:09Z");
  ASSERT_EQ(failed["rawEvents"].size(), 1u);
  EXPECT_EQ(failed["rawEvents"][0]["role"], "user");
  EXPECT_EQ(failed["metadata"]["status"], "failed");
  EXPECT_EQ(failed["metadata"]["error"], "error (401 x)");
}

Json thread_of_beats(int count) {
  Json turns = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string text = "beat-" + std::to_string(i);
    turns.push_back(Json{{"id", "turn-" + std::to_string(i)},
                         {"completedAt", "2026-01-01T00:00:00Z"},
                         {"userMessage", {{"content", text}}},
                         {"rawEvents", Json::array({{{"type", "message"}, {"role", "user"}, {"content", text}}})}});
  }
  return Json{{"id", "chat"}, {"turns", turns}};
}

TEST(LiteInterjectPrompt, ShowsTheLastTwelveBeatsThenTheInterjection) {
  LiteStanding standing;
  standing.receipt_path = "_RoduzazedHandback/r.md";
  const std::string many = interject_prompt(standing, thread_of_beats(30), "  Use blue.  ");
  EXPECT_EQ(many.find("beat-17"), std::string::npos);
  EXPECT_NE(many.find("━━━ RECENT ━━━\n\n[USER]\nbeat-18\n\n[USER]\nbeat-19"), std::string::npos) << many;
  EXPECT_TRUE(many.ends_with("[USER]\nbeat-29\n\n━━━ INTERJECT ━━━\n\n[USER]\nUse blue.")) << many;
  EXPECT_TRUE(many.starts_with("━━━ STANDING ━━━\n\n")) << many;

  const std::string few = interject_prompt(standing, thread_of_beats(5), "x");
  for (int i = 0; i < 5; ++i) EXPECT_NE(few.find("beat-" + std::to_string(i)), std::string::npos);

  for (const std::optional<Json>& none : {std::optional<Json>(), std::optional<Json>(thread_of_beats(0))}) {
    EXPECT_NE(interject_prompt(standing, none, "x").find("━━━ RECENT ━━━\n\n(no recent beats yet)\n\n━━━ INTERJECT"),
              std::string::npos);
  }
}

class LiteStart : public host::HostBackendTest {
 protected:
  records::StartRoduzazedLiteRequest request() const {
    records::StartRoduzazedLiteRequest start;
    start.thread_id = "chat-1";
    start.trigger_query = "Add a greeting.";
    start.workspace_root = project();
    start.api_key = host::kTestKey;
    start.model = "local/driver";
    start.provider = "openai_compatible";
    start.endpoint = provider_.base_url();
    return start;
  }
};

TEST_F(LiteStart, ThatCannotSpawnItsTaskLeavesNothingRegistered) {
  open_window("main");
  services_->tasks.cancel();
  Result<LiteStartedAnswer> started = run(start_orchestrator_lite(LiteStartCall{services_, std::string("main"), request()}));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Roduzazed job could not start: the application is shutting down.");
  EXPECT_EQ(orchestrator::table::find_live_job_for_thread(*controller_, "chat-1"), std::nullopt);
  EXPECT_TRUE(controller_->jobs.lock_or_fatal()->empty());
  EXPECT_TRUE(controller_->gates.lock_or_fatal()->empty());
  EXPECT_EQ(registry::lookup_thread_window(routing(), "chat-1"), std::nullopt);
}

TEST_F(LiteStart, RefusesAChatThatAlreadyHasALiveJob) {
  const orchestrator::table::ControllerContext context = host::controller_context_of(*services_);
  orchestrator::table::register_orchestrator_job(context, orchestrator::table::JobRegistration{"job-old", "", project(), {}, "vantor_host", "lite"});
  orchestrator::table::bind_orchestrator_job_thread(context, "job-old", "chat-1");
  Result<LiteStartedAnswer> started = run(start_orchestrator_lite(LiteStartCall{services_, std::nullopt, request()}));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "This chat already has a live Roduzazed job (job-old).");
  EXPECT_EQ(controller_->jobs.lock_or_fatal()->size(), 1u);
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
