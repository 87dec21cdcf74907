// Designer jobs through the headless test host on a real temporary project: a chat message
// "@designer <brief>" starts the job, the Designer (played by the local provider through its two
// tools) challenges, the Coder (the chat's own coding agent, a host chat turn of the chat) ships, and
// the fight ends at a sign-off with design-system.md at the project root, at the round ceiling, or
// failed when the sign-off cannot be written or the provider refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orchestrator/designer/designer_events.h"
#include "records/record_json.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::designer_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;

constexpr const char* kStartedEvent = "vantor://designer-started";
constexpr const char* kFinishedEvent = "vantor://designer-finished";
constexpr const char* kChat = "chat-designer";
constexpr const char* kBrief = "Build a calm pricing page.";

bool offers_tool(const Json& body, const std::string& name) {
  if (!body.is_object() || !body.contains("tools") || !body["tools"].is_array()) return false;
  for (const Json& tool : body["tools"])
    if (tool.value("function", Json::object()).value("name", std::string()) == name) return true;
  return false;
}

bool is_designer_request(const ProviderRequest& request) { return offers_tool(request.body, "issue_design_challenge"); }

ReplyScript challenge_reply(const std::string& stance, const std::string& must_change) {
  return testing::tool_reply("call_challenge", "issue_design_challenge",
                             Json{{"findings", "Two calls to action compete."},
                                  {"proposed_stance", stance},
                                  {"must_change", must_change}});
}

ReplyScript sign_off_reply(const std::string& summary) {
  return testing::tool_reply("call_sign_off", "mark_design_signed_off", Json{{"summary", summary}});
}

// Each payload heard is the record the page reads it as, written back to the same bytes.
template <class Record>
void held_to_record(const std::vector<Json>& heard) {
  EXPECT_FALSE(heard.empty());
  for (const Json& line : heard) {
    const Json& payload = line.at("payload");
    const Result<Record> read = records::read_from_value<Record>(payload);
    ASSERT_TRUE(read.ok()) << read.error() << " in " << payload.dump();
    EXPECT_EQ(records::to_json_value(*read).dump(), payload.dump());
  }
}

std::string messages_text(const ProviderRequest& request) { return request.body["messages"].dump(); }

// The texts of a request's messages, in order.
std::vector<std::string> message_contents(const ProviderRequest& request) {
  std::vector<std::string> out;
  for (const Json& message : request.body["messages"]) {
    const Json& content = message["content"];
    if (content.is_string()) {
      out.push_back(content.get<std::string>());
    } else {
      std::string joined;
      for (const Json& part : content) joined += part.value("text", std::string());
      out.push_back(joined);
    }
  }
  return out;
}

class DesignerJob : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override {
    scripts_.side([this](const ProviderRequest& request) {
      if (!is_designer_request(request)) return testing::side_reply(request, Json::object());
      return designer_reply(request);
    });
  }

  ReplyScript designer_reply(const ProviderRequest& request) {
    std::optional<ReplyScript> queued;
    std::shared_future<void> hold;
    {
      std::lock_guard lock(mutex_);
      designer_seen_.push_back(request);
      if (hold_first_ && designer_seen_.size() == 1) hold = *hold_first_;
      if (!designer_queue_.empty()) {
        queued = std::move(designer_queue_.front());
        designer_queue_.pop_front();
      }
    }
    if (hold.valid()) hold.wait_for(std::chrono::seconds(60));
    if (queued) return std::move(*queued);
    if (designer_default_) return designer_default_(designer_seen_count());
    return testing::text_reply("No tool today.");
  }

  void designer(ReplyScript script) {
    std::lock_guard lock(mutex_);
    designer_queue_.push_back(std::move(script));
  }
  std::vector<ProviderRequest> designer_requests() const {
    std::lock_guard lock(mutex_);
    return designer_seen_;
  }
  std::size_t designer_seen_count() const {
    std::lock_guard lock(mutex_);
    return designer_seen_.size();
  }

  Json llm() const {
    return Json{{"provider", "openai_compatible"},
                {"model", testing::kDriverModel},
                {"apiKey", testing::kJobKey},
                {"endpoint", provider_.base_url()}};
  }
  std::optional<Json> send(const std::string& text, const std::optional<Json>& llm_settings) {
    Json request{{"threadId", kChat}, {"text", text}, {"workspaceRoot", folder_}};
    if (llm_settings) request["llm"] = *llm_settings;
    return host().call("vantor_host_chat_turn_start", Json{{"request", request}});
  }
  // The job id of a started designer job; a test failure when the start is refused.
  std::string start_designer(const std::string& text) {
    const std::optional<Json> answer = send(text, llm());
    const Json value = answer_value(answer);
    const std::string id = value.is_object() ? value["turnReceipt"].value("designerJobId", std::string()) : "";
    EXPECT_EQ(id.size(), 36u) << answer_error(answer) << " " << value.dump();
    return id;
  }
  Json wait_designer_finished(const Json& job_id) {
    std::optional<Json> finished = next_event(kFinishedEvent, [&](const Json& payload) { return payload["jobId"] == job_id; });
    if (!finished) {
      ADD_FAILURE() << "no designer finish for " << job_id.dump() << "; stderr:\n" << host().stderr_text();
      return Json();
    }
    return *finished;
  }
  std::string design_system_md() const { return read_project_file("design-system.md"); }

  mutable std::mutex mutex_;
  std::deque<ReplyScript> designer_queue_;
  std::vector<ProviderRequest> designer_seen_;
  std::function<ReplyScript(std::size_t seen)> designer_default_;
  std::optional<std::shared_future<void>> hold_first_;
};

TEST_F(DesignerJob, SignsOffAfterTheCoderShipsAndWritesTheDesignSystem) {
  std::promise<void> release;
  hold_first_ = release.get_future().share();
  designer(challenge_reply("One primary action per view.", "Keep one call to action."));
  designer(sign_off_reply("One calm pricing page."));
  scripts_.coding(testing::tool_reply("c_new", "files_create_new",
                                      {{"path", "pricing.html"}, {"content", "<h1>Pricing</h1>\n"}}));
  scripts_.coding(testing::text_reply("Shipped one call to action."));

  const std::optional<Json> answer = send(std::string("  @designer \n\n") + kBrief + "\n", llm());
  const Json started = answer_value(answer);
  ASSERT_TRUE(started.is_object()) << answer_error(answer);
  const std::string job_id = started["turnReceipt"].value("designerJobId", std::string());
  ASSERT_EQ(job_id.size(), 36u) << started.dump();
  EXPECT_EQ(started["ok"], true);
  EXPECT_EQ(started["status"], "started");
  EXPECT_EQ(started["threadId"], kChat);
  EXPECT_EQ(started["assistantText"], "");
  EXPECT_EQ(started["turnReceipt"]["mutationReceipts"], Json::array());
  EXPECT_FALSE(started.value("turnId", std::string()).empty());

  const std::optional<Json> announced = next_event(kStartedEvent);
  ASSERT_TRUE(announced);
  EXPECT_EQ(*announced, (Json{{"kind", "codingDesignerStarted"},
                              {"jobKind", "design"},
                              {"jobId", job_id},
                              {"threadId", kChat},
                              {"briefing", kBrief},
                              {"outcomeIntent", kBrief},
                              {"projectFolder", folder_}}));

  // While the fight runs the chat takes no second job; the refusal is announced without a job.
  const std::optional<Json> second = send("@designer Another brief.", llm());
  EXPECT_EQ(answer_error(second), "This chat already has a live job (" + job_id + ").");
  const std::optional<Json> refused = next_event(kFinishedEvent);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, (Json{{"kind", "codingDesignerFinished"},
                            {"jobKind", "design"},
                            {"jobId", nullptr},
                            {"status", "failed"},
                            {"summary", "This chat already has a live job (" + job_id + ")."},
                            {"threadId", kChat},
                            {"projectFolder", nullptr},
                            {"rounds", 0},
                            {"designSystemMd", ""}}));
  const Json running = job_entry(snapshot(), job_id);
  EXPECT_EQ(running["kind"], "design") << running.dump();
  EXPECT_EQ(running["status"], "running");
  EXPECT_EQ(running["threadId"], kChat);
  release.set_value();

  const std::string design = "# Design system\n\nOne primary action per view.\n";
  const Json finished = wait_designer_finished(job_id);
  EXPECT_EQ(finished, (Json{{"kind", "codingDesignerFinished"},
                            {"jobKind", "design"},
                            {"jobId", job_id},
                            {"status", "done"},
                            {"summary", "Designer signed off; design system delivered."},
                            {"threadId", kChat},
                            {"projectFolder", folder_},
                            {"rounds", 1},
                            {"designSystemMd", design}}));
  EXPECT_EQ(design_system_md(), design);
  EXPECT_EQ(read_project_file("pricing.html"), "<h1>Pricing</h1>\n");

  // Two wakes, each free to call either tool, on the job's key and model.
  const auto wakes = designer_requests();
  ASSERT_EQ(wakes.size(), 2u);
  for (const ProviderRequest& request : wakes) {
    EXPECT_EQ(request.body["tool_choice"], "required");
    EXPECT_TRUE(offers_tool(request.body, "mark_design_signed_off"));
    EXPECT_EQ(request.body["model"], testing::kDriverModel);
    EXPECT_EQ(request.body["temperature"], 0.2);
    EXPECT_EQ(request.body["stream"], true);
    EXPECT_EQ(request.body["stream_options"]["include_usage"], true);
    EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + testing::kJobKey);
  }
  // The first wake knows only the mandate and the brief.
  const std::vector<std::string> first = message_contents(wakes[0]);
  ASSERT_EQ(first.size(), 2u) << messages_text(wakes[0]).substr(0, 2000);
  EXPECT_TRUE(first[0].starts_with("# Designer \xE2\x80\x94 agent mandate\r\n"));
  EXPECT_EQ(first[1], std::string("Begin the design fight. The WHAT: ") + kBrief);
  // The second sees the design system so far, the chat's stored turns (the Coder's reply among them)
  // and the challenge the Coder answered.
  const std::vector<std::string> later = message_contents(wakes[1]);
  ASSERT_EQ(later.size(), 4u) << messages_text(wakes[1]).substr(0, 3000);
  EXPECT_EQ(later[1], design);
  EXPECT_NE(later[2].find("Shipped one call to action."), std::string::npos) << later[2].substr(0, 2000);
  EXPECT_NE(later[2].find("Designer challenge:\nKeep one call to action."), std::string::npos);
  EXPECT_TRUE(later[3].ends_with("Last challenge: Keep one call to action."));

  // The Coder's turn carried its mandate and the challenge, and is stored as the chat's own turn.
  const auto coding = scripts_.requests(CallRole::coding);
  ASSERT_EQ(coding.size(), 2u);
  EXPECT_NE(messages_text(coding[0]).find("# Coder \xE2\x80\x94 agent mandate"), std::string::npos);
  EXPECT_NE(messages_text(coding[0]).find("Designer challenge:\\nKeep one call to action."), std::string::npos);
  const Json thread = stored_thread(kChat);
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump().substr(0, 2000);
  EXPECT_EQ(thread["turns"][0].dump().find("\"viaRoduzazed\":true"), std::string::npos);

  // Each wake was filed running, then closed with its verdict.
  std::vector<std::string> results;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job_id)) {
    EXPECT_EQ(wake["actor"], "lite_proxy");
    EXPECT_EQ(wake["model"], testing::kDriverModel);
    EXPECT_EQ(wake["codingThreadId"], kChat);
    results.push_back(wake.value("result", std::string()));
  }
  EXPECT_EQ(results, (std::vector<std::string>{"running", "ok", "running", "ok"}));

  // The job is over: the table no longer holds it, and the chat takes a new job at once.
  const Json after = snapshot();
  EXPECT_TRUE(job_entry(after, job_id).is_null()) << after.dump();
  designer(sign_off_reply("Still calm."));
  const std::string next = start_designer("@designer Keep it calm.");
  ASSERT_FALSE(next.empty());
  const Json next_finished = wait_designer_finished(next);
  EXPECT_EQ(next_finished["status"], "done");
  EXPECT_EQ(next_finished["rounds"], 0);
  // The delivered design system was the next job's starting point.
  EXPECT_EQ(next_finished["designSystemMd"], design);
  EXPECT_EQ(message_contents(designer_requests()[2])[1], design);
  EXPECT_EQ(everything_said().find(testing::kJobKey), std::string::npos);
  // Both jobs' starts and ends, in the shape of the page's records of them.
  held_to_record<designer::DesignerStarted>(events_named(kStartedEvent));
  held_to_record<designer::DesignerFinished>(events_named(kFinishedEvent));
}

TEST_F(DesignerJob, EndsBlockedAtTheRoundCeiling) {
  designer_default_ = [](std::size_t seen) {
    return challenge_reply("Stance " + std::to_string(seen) + ".", "Change " + std::to_string(seen) + ".");
  };
  const std::string job_id = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(job_id.empty());
  const Json finished = wait_designer_finished(job_id);
  EXPECT_EQ(finished["status"], "blocked") << finished.dump();
  EXPECT_EQ(finished["summary"], "Designer reached the round ceiling without sign-off.");
  EXPECT_EQ(finished["rounds"], 12);
  std::string grown = "# Design system\n\nStance 1.\n";
  for (int round = 2; round <= 12; ++round) {
    grown = grown.substr(0, grown.size() - (round == 2 ? 1 : 0)) + "\n\n---\n\nStance " + std::to_string(round) + ".";
  }
  EXPECT_EQ(finished["designSystemMd"], grown);
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "design-system.md"));

  // Twelve wakes and twelve Coder turns; the twelfth turn was not reviewed.
  const auto wakes = designer_requests();
  ASSERT_EQ(wakes.size(), 12u);
  EXPECT_TRUE(message_contents(wakes[11]).back().ends_with("Last challenge: Change 11."));
  const Json thread = stored_thread(kChat);
  ASSERT_EQ(thread["turns"].size(), 12u);
  EXPECT_NE(thread["turns"][11].dump().find("Designer challenge:\\nChange 12."), std::string::npos);
}

TEST_F(DesignerJob, SignOffThatCannotBeWrittenFailsTheJob) {
  // A folder where the file belongs: the write cannot happen, whoever runs the test.
  fs::create_directory(fs::path(folder_) / "design-system.md");
  designer(sign_off_reply("  One calm pricing page. "));
  const std::string job_id = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(job_id.empty());
  const Json finished = wait_designer_finished(job_id);
  EXPECT_EQ(finished["status"], "failed") << finished.dump();
  EXPECT_TRUE(finished.value("summary", std::string())
                  .starts_with("Designer signed off, but design-system.md could not be written: "))
      << finished.dump();
  EXPECT_EQ(finished["rounds"], 0);
  EXPECT_EQ(finished["designSystemMd"], "# Design system\n\nOne calm pricing page.\n");
  EXPECT_TRUE(fs::is_directory(fs::path(folder_) / "design-system.md"));
  EXPECT_EQ(scripts_.count(CallRole::coding), 0u);
}

TEST_F(DesignerJob, EndsAtAWakeWithoutAVerdictOrAFinalProviderError) {
  struct Case {
    ReplyScript reply;
    std::string status;
    std::string summary_start;
  };
  std::vector<Case> cases;
  cases.push_back({testing::text_reply("I would rather talk."), "blocked",
                   "Designer issued no challenge and did not sign off."});
  cases.push_back({challenge_reply("Calm.", " \n "), "blocked", "Designer issued no challenge and did not sign off."});
  cases.push_back({ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"), "failed",
                   "Designer wake failed: "});
  std::size_t asked = 0;
  for (Case& c : cases) {
    designer(std::move(c.reply));
    const std::string job_id = start_designer(std::string("@designer ") + kBrief);
    ASSERT_FALSE(job_id.empty());
    const Json finished = wait_designer_finished(job_id);
    EXPECT_EQ(finished["status"], c.status) << finished.dump();
    EXPECT_TRUE(finished.value("summary", std::string()).starts_with(c.summary_start)) << finished.dump();
    EXPECT_EQ(finished["rounds"], 0);
    // A final provider error is not tried again.
    EXPECT_EQ(designer_seen_count(), ++asked);
  }
  EXPECT_EQ(scripts_.count(CallRole::coding), 0u);
}

TEST_F(DesignerJob, APassingProviderFailureIsTriedAgain) {
  designer(ReplyScript::http_error(503, R"({"error":{"message":"busy"}})"));
  designer(sign_off_reply("One calm pricing page."));
  const std::string job_id = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(job_id.empty());
  const Json finished = wait_designer_finished(job_id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(designer_seen_count(), 2u);
  // One wake, filed running and then closed ok.
  std::vector<std::string> results;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job_id)) results.push_back(wake["result"]);
  EXPECT_EQ(results, (std::vector<std::string>{"running", "ok"}));
}

TEST_F(DesignerJob, ACoderTurnThatFailsFailsTheJob) {
  designer(challenge_reply("Calm.", "Keep one call to action."));
  scripts_.coding(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  const std::string job_id = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(job_id.empty());
  const Json finished = wait_designer_finished(job_id);
  EXPECT_EQ(finished["status"], "failed") << finished.dump();
  EXPECT_TRUE(finished.value("summary", std::string()).starts_with("Coder wake failed: ")) << finished.dump();
  EXPECT_EQ(finished["rounds"], 0);
  EXPECT_EQ(finished["designSystemMd"], "# Design system\n\nCalm.\n");
  EXPECT_EQ(designer_seen_count(), 1u);
}

TEST_F(DesignerJob, CancelStopsTheWakeAndFreesTheChat) {
  std::promise<void> release;
  hold_first_ = release.get_future().share();
  designer(challenge_reply("Calm.", "Keep one call to action."));
  const std::string job_id = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(job_id.empty());
  ASSERT_TRUE(scripts_.wait_for(CallRole::side, 1));
  EXPECT_EQ(answer_value(cancel(job_id)), 1);
  const Json cancelled = wait_finished(job_id);
  EXPECT_EQ(cancelled["status"], "cancelled") << cancelled.dump();
  release.set_value();
  // The fight stopped at its wake: the wake was filed cancelled, and no Coder turn ran. (The wake may
  // close before or after the cancel's report, so the events are read from the first.)
  cursor_ = 0;
  std::optional<Json> closed = next_event(testing::kJobWakeEvent, [&](const Json& wake) {
    return wake["jobId"] == job_id && wake["result"] != "running";
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["result"], "cancelled");
  EXPECT_EQ((*closed)["error"], "stopped");
  EXPECT_EQ(scripts_.count(CallRole::coding), 0u);
  // The cancel settled the job; the designer adds no end of its own (no failed wake reported as the
  // job's end, whether the fight or the cancel got there first), and the chat takes a new job.
  designer(sign_off_reply("Calm."));
  const std::string next = start_designer(std::string("@designer ") + kBrief);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(wait_designer_finished(next)["status"], "done");
  for (const Json& line : events_named(kFinishedEvent)) EXPECT_NE(line["payload"]["jobId"], job_id);
  EXPECT_EQ(job_entry(snapshot(), job_id), Json());
}

TEST_F(DesignerJob, MessagesThatStartNoDesignerJob) {
  // Without a model the start is refused and announced; the chat is left free.
  const std::optional<Json> no_model = send(std::string("@designer ") + kBrief, std::nullopt);
  EXPECT_EQ(answer_error(no_model), "Designer takeover requires a selected model.");
  const std::optional<Json> refused = next_event(kFinishedEvent);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["jobId"], nullptr);
  EXPECT_EQ((*refused)["summary"], "Designer takeover requires a selected model.");
  EXPECT_EQ((*refused)["threadId"], kChat);
  // The prefix in another letter case is an ordinary chat turn.
  const Json ordinary = answer_value(send("@Designer make it calm.", llm()));
  EXPECT_EQ(ordinary["status"], "started");
  EXPECT_FALSE(ordinary["turnReceipt"].contains("designerJobId")) << ordinary.dump();
  ASSERT_TRUE(scripts_.wait_for(CallRole::coding, 1));
  EXPECT_TRUE(events_named(kStartedEvent).empty());
  EXPECT_EQ(designer_seen_count(), 0u);
}

}  // namespace
}  // namespace quorvex::orchestrator::designer_e2e
