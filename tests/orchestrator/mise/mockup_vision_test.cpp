// The mockup vision pass: its prompt and schema, the request it sends, the reply it keeps, the one
// wake record of its call, and a blank body asked again instead of kept.
#include "orchestrator/mise/mockup_vision.h"

#include <gtest/gtest.h>

#include "orchestrator/mise/mise_pass_fixture.h"
#include "records/stored/mise_prep_record.h"

namespace quorvex::orchestrator::mise::mockup_vision_test {
namespace {

using quorvex::testing::ReplyScript;
using testing::kPassJob;
using testing::kPassModel;
using testing::kPassThread;

const std::string kInstruction =
    "You are creating a 3-6 paragraph tour describing what the user experiences when interacting with this "
    "product. Pretend you are looking at the finished product on screen. Describe what the user sees and the UX "
    "affordances they experience as they view and interact with each surface. Really describe the nuance, polish, "
    "and interaction states that make it feel high-end, while avoiding the tropes.";

TEST(MockupVisionPrompt, ListsTheTruthsAndNumbersTheTropes) {
  struct Case {
    std::string raw_task;
    std::vector<std::string> truths;
    std::vector<records::DesignTropeEntry> tropes;
    std::string after_instruction;
  };
  const Case cases[] = {
      {"  A habit tracker \n",
       {" streaks survive a missed day ", "  ", "history is one tap away"},
       {{" glow buttons ", " generic "}, {"stock hero photo", "  "}},
       "\n\nOUTCOME INTENT:\nA habit tracker\nWHAT MUST BE TRUE:\n- streaks survive a missed day\n"
       "- history is one tap away\nTROPES TO AVOID:\n1. glow buttons \u2014 generic\n2. stock hero photo"},
      {"Notes", {}, {}, "\n\nOUTCOME INTENT:\nNotes\nWHAT MUST BE TRUE:\nTROPES TO AVOID:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_mockup_vision_prompt(c.raw_task, c.truths, c.tropes), kInstruction + c.after_instruction);
  }
}

TEST(MockupVisionPrompt, SchemaAndFirstOpen) {
  EXPECT_EQ(build_mockup_vision_schema().dump(),
            R"({"additionalProperties":false,"properties":{"body":{"type":"string"}},"required":["body"],"type":"object"})");
  EXPECT_EQ(mockup_vision_body(records::ProseOut{"\n  A calm page.  \n"}), "A calm page.");
  EXPECT_EQ(render_first_open(records::ProseOut{"  A calm page.\n\nThen a list. "}),
            "First open:\nA calm page.\n\nThen a list.");
  EXPECT_EQ(render_first_open(records::ProseOut{" \n\t"}), "");
}

class MockupVisionPassTest : public testing::MisePassTest {
 protected:
  Result<std::string> pass(records::stored::MisePrepRecord& record, runtime::CancellationToken cancel = {}) {
    MiseCallContext made = context(std::move(cancel));
    return run<Result<std::string>>([&record, made] {
      return run_mockup_vision_pass("  A habit tracker ", {"streaks survive a missed day"},
                                    {{"glow buttons", "generic"}}, made, record);
    });
  }
};

TEST_F(MockupVisionPassTest, SendsTheTourRequestAndKeepsTheTrimmedBody) {
  provider_.enqueue(tool_reply("roduzazed_mise_mockup_vision", R"({"body":"  A calm page opens.  "})"));
  records::stored::MisePrepRecord record;
  Result<std::string> vision = pass(record);
  ASSERT_TRUE(vision.ok()) << vision.error();
  EXPECT_EQ(*vision, "A calm page opens.");
  ASSERT_TRUE(record.mockup_vision.present());
  EXPECT_EQ(record.mockup_vision.value()->body, "A calm page opens.");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["model"], kPassModel);
  EXPECT_EQ(body["stream"], false);
  EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.35);
  ASSERT_EQ(body["tools"].size(), 1u);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "roduzazed_mise_mockup_vision");
  EXPECT_EQ(body["tools"][0]["function"]["description"], "Emit the result. No commentary.");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], build_mockup_vision_schema());
  EXPECT_EQ(body["tool_choice"]["function"]["name"], "roduzazed_mise_mockup_vision");
  const std::string prompt = build_mockup_vision_prompt("A habit tracker", {"streaks survive a missed day"},
                                                        {{"glow buttons", "generic"}});
  EXPECT_EQ(body["messages"], Json::array({Json{{"role", "user"}, {"content", prompt}}}));
  EXPECT_EQ(sent[0].header("authorization"), std::string("Bearer ") + testing::kPassKey);

  const auto wakes = wakes_.records();
  ASSERT_EQ(wakes.size(), 1u);  // no "running" record before the call ends
  const orchestrator::table::WakeRecord& wake = wakes[0];
  EXPECT_EQ(wake.job_id, kPassJob);
  EXPECT_EQ(wake.actor, "ux_vision");
  EXPECT_EQ(wake.result, "ok");
  EXPECT_EQ(wake.model, "vendor/served");
  EXPECT_EQ(wake.usage.prompt_tokens, 30u);
  EXPECT_EQ(wake.messages, std::vector<Json>{(Json{{"role", "user"}, {"content", prompt}})});
  EXPECT_EQ(wake.raw_structured_content, R"({"body":"  A calm page opens.  "})");
  EXPECT_EQ(wake.result_summary, wake.raw_structured_content);
  ASSERT_TRUE(wake.structured_output.has_value());
  EXPECT_EQ(wake.structured_output->dump(), R"({"body":"  A calm page opens.  "})");
  EXPECT_EQ(wake.coding_thread_id, std::optional<std::string>(kPassThread));
  EXPECT_FALSE(wake.error.has_value());
  EXPECT_TRUE(wake.wake_id.starts_with("wake-")) << wake.wake_id;
}

TEST_F(MockupVisionPassTest, ABlankBodyIsAskedAgainNotKept) {
  provider_.enqueue(tool_reply("roduzazed_mise_mockup_vision", R"({"body":"  \n "})"));
  provider_.enqueue(tool_reply("roduzazed_mise_mockup_vision", R"({"body":"A page."})"));
  records::stored::MisePrepRecord record;
  Result<std::string> vision = pass(record);
  ASSERT_TRUE(vision.ok()) << vision.error();
  EXPECT_EQ(*vision, "A page.");
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
  ASSERT_EQ(wakes_.records().size(), 1u);
  EXPECT_EQ(wakes_.records()[0].result, "ok");
  EXPECT_EQ(wakes_.records()[0].raw_structured_content, R"({"body":"A page."})");
}

TEST_F(MockupVisionPassTest, ThreeBlankBodiesFailThePassAndTheNextRunAsksAgain) {
  for (int i = 0; i < 3; ++i) provider_.enqueue(tool_reply("roduzazed_mise_mockup_vision", R"({"body":" "})"));
  records::stored::MisePrepRecord record;
  Result<std::string> failed = pass(record);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "mockup vision: invalid structured output: empty scene (12 bytes) (finish_reason=tool_calls)");
  EXPECT_FALSE(record.mockup_vision.computed());
  ASSERT_EQ(wakes_.records().size(), 1u);
  EXPECT_EQ(wakes_.records()[0].result, "failed");
  EXPECT_EQ(wakes_.records()[0].error, std::optional<std::string>(failed.error()));

  provider_.enqueue(tool_reply("roduzazed_mise_mockup_vision", R"({"body":"Second run."})"));
  Result<std::string> again = pass(record);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(record.mockup_vision.value()->body, "Second run.");
  EXPECT_EQ(provider_.chat_requests().size(), 4u);
}

TEST_F(MockupVisionPassTest, FailuresFileOneRecordAndAStopFilesNone) {
  struct Case {
    std::vector<ReplyScript> replies;
    bool stop_at_first_request;
    std::string error;
    std::size_t requests;
    std::size_t wakes;
  };
  const std::string server_error = R"({"error":{"message":"upstream down"}})";
  const Case cases[] = {
      {{ReplyScript::http_error(500, server_error), ReplyScript::http_error(500, server_error),
        ReplyScript::http_error(500, server_error)},
       false, "mockup vision: ", 3, 1},
      {{ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})")}, false, "mockup vision: ", 1, 1},
      {{ReplyScript::http_error(500, server_error)}, true, "mockup vision: stopped", 1, 0},
  };
  for (const Case& c : cases) {
    runtime::CancellationToken stop;
    const std::size_t before = provider_.chat_requests().size();
    auto replies = std::make_shared<std::vector<ReplyScript>>(c.replies);
    auto served = std::make_shared<std::size_t>(0);
    const bool stop_at_first_request = c.stop_at_first_request;
    provider_.set_chooser([stop, replies, served, stop_at_first_request](const quorvex::testing::ProviderRequest&) {
      if (stop_at_first_request) stop.cancel();
      return (*replies)[std::min((*served)++, replies->size() - 1)];
    });
    const std::size_t wakes_before = wakes_.records().size();
    records::stored::MisePrepRecord record;
    Result<std::string> failed = pass(record, stop);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().starts_with(c.error)) << failed.error();
    EXPECT_EQ(provider_.chat_requests().size() - before, c.requests) << c.error;
    const auto wakes = wakes_.records();
    ASSERT_EQ(wakes.size() - wakes_before, c.wakes) << failed.error();
    if (c.wakes == 1) {
      EXPECT_EQ(wakes.back().result, "failed");
      EXPECT_EQ(wakes.back().error, std::optional<std::string>(failed.error()));
      EXPECT_EQ(wakes.back().model, kPassModel);
      EXPECT_EQ(wakes.back().usage.total_tokens, 0u);
      EXPECT_FALSE(wakes.back().structured_output.has_value());
    }
    EXPECT_FALSE(record.mockup_vision.computed());
  }
}

TEST_F(MockupVisionPassTest, AProviderThatNeverAnswersTimesOutEachAttempt) {
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript().stall_before_head());
  MiseCallContext made = context();
  made.attempt_time_limit = std::chrono::milliseconds(300);
  records::stored::MisePrepRecord record;
  Result<std::string> failed = run<Result<std::string>>([&record, made] {
    return run_mockup_vision_pass("A habit tracker", {}, {}, made, record);
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "mockup vision: vantor.provider_timeout:OpenAI-compatible endpoint did not answer within 0.3s.");
  ASSERT_EQ(wakes_.records().size(), 1u);
  EXPECT_EQ(wakes_.records()[0].result, "failed");
  EXPECT_FALSE(record.mockup_vision.computed());
}

}  // namespace
}  // namespace quorvex::orchestrator::mise::mockup_vision_test
