// Lite jobs ("Takeover") through the headless test host on a real temporary project: a job from its
// start command to a handback with its receipt under _RoduzazedHandback/, written by the chat's coding
// agent; an interjection and a new briefing while a coding turn runs; a provider that keeps failing
// pauses the job until the resume command; and the refusals of the three Lite commands.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "orchestrator/lite/lite_job_loop.h"
#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/roduzazed_lite_fixture.h"

namespace quorvex::orchestrator::lite_job_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::LiteRole;
using testing::ProviderRequest;
using testing::ReplyScript;

constexpr const char* kReceiptText = "# Handback\n\nThe greeting lives in greeting.txt.\n";

// The receipt path a coding turn was told to write ("" when its message names none).
std::string receipt_path_told(const ProviderRequest& request) {
  static const std::regex path("`(_RoduzazedHandback/[^`]+\\.md)`");
  std::smatch found;
  const std::string text = testing::last_user_text(request);
  return std::regex_search(text, found, path) ? found[1].str() : std::string();
}

// Whether the request answers the tool call after its last user message (earlier turns of the chat
// may carry a call of the same id).
bool answered_this_turn(const ProviderRequest& request, const std::string& call_id) {
  const Json& messages = request.body["messages"];
  bool answered = false;
  for (const Json& message : messages) {
    const std::string role = message.value("role", std::string());
    if (role == "user") answered = false;
    if (role == "tool" && message.value("tool_call_id", std::string()) == call_id) answered = true;
  }
  return answered;
}

// The receipts on disk, relative to the project folder.
std::vector<std::string> receipts_in(const std::string& folder) {
  std::vector<std::string> found;
  const fs::path root = fs::path(folder) / "_RoduzazedHandback";
  if (!fs::is_directory(root)) return found;
  for (const auto& entry : fs::directory_iterator(root)) found.push_back("_RoduzazedHandback/" + entry.path().filename().string());
  return found;
}

class LiteJob : public testing::RoduzazedLiteTest {
 protected:
  // The coding agent writes the receipt it is told to write with its create tool, then says so.
  void coding_creates_receipts() {
    lite_.choose(LiteRole::coding, [](const ProviderRequest& request) {
      if (answered_this_turn(request, "c_receipt"))
        return testing::text_reply("The receipt is written.");
      const std::string path = receipt_path_told(request);
      if (path.empty()) return testing::text_reply("Working on it.");
      return testing::tool_reply("c_receipt", "files_create_new", {{"path", path}, {"content", kReceiptText}});
    });
  }
};

TEST_F(LiteJob, HandsBackWithTheReceiptTheCodingAgentWrote) {
  coding_creates_receipts();
  const std::optional<Json> started = call_lite_start(lite_start_request("  Add a greeting file.  "));
  const Json answer = answer_value(started);
  ASSERT_TRUE(answer.is_object()) << answer_error(started);
  EXPECT_EQ(answer["kind"], "codingRoduzazedLiteStarted");
  EXPECT_EQ(answer["status"], "running");
  EXPECT_EQ(answer["source"], "vantor_roduzazed");
  EXPECT_EQ(answer["threadId"], testing::kLiteThread);
  EXPECT_EQ(answer["jobKind"], "lite");
  const std::string job = answer.value("jobId", std::string());

  const Json finished = wait_lite_finished(job);
  EXPECT_EQ(finished["kind"], "codingRoduzazedLiteFinished");
  EXPECT_EQ(finished["jobKind"], "lite");
  EXPECT_EQ(finished["status"], "done");
  EXPECT_EQ(finished["summary"], "The receipt covers it.");
  EXPECT_EQ(finished["threadId"], testing::kLiteThread);
  EXPECT_EQ(finished["outcomeIntent"], "The greeting works.");
  EXPECT_EQ(finished["projectFolder"], folder_);
  EXPECT_EQ(finished["rounds"], 1);
  EXPECT_TRUE(finished["blocker"].is_null());
  EXPECT_TRUE(finished["pauseReason"].is_null());
  // The intent, two proxy turns, the coding turn and the audit.
  EXPECT_EQ(finished["usage"]["wakeCount"], 5) << finished.dump();

  // The receipt is where the job named it at its start: the UTC second and the job id's first group.
  const std::vector<std::string> receipts = receipts_in(folder_);
  ASSERT_EQ(receipts.size(), 1u);
  const std::string group = job.substr(0, job.find('-'));
  EXPECT_TRUE(std::regex_match(receipts[0], std::regex("_RoduzazedHandback/\\d{8}T\\d{6}Z_" + group + "\\.md")))
      << receipts[0];
  EXPECT_EQ(read_project_file(receipts[0]), kReceiptText);

  // The intent call read the briefing; the coding agent was told to write the receipt first, since
  // the proxy's first delivery came before any receipt.
  ASSERT_EQ(lite_.count(LiteRole::intent), 1u);
  EXPECT_NE(testing::last_user_text(lite_.requests(LiteRole::intent)[0]).find("Add a greeting file."),
            std::string::npos);
  EXPECT_EQ(lite_.count(LiteRole::proxy), 2u);
  EXPECT_EQ(lite_.count(LiteRole::audit), 1u);
  const std::vector<ProviderRequest> coding = lite_.requests(LiteRole::coding);
  ASSERT_FALSE(coding.empty());
  EXPECT_EQ(receipt_path_told(coding[0]), receipts[0]);

  // The coding turn is an ordinary turn of the chat, its message sent through the Roduzazed.
  const Json thread = stored_thread(testing::kLiteThread);
  ASSERT_TRUE(thread.is_object()) << thread.dump();
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  const Json& turn = thread["turns"][0];
  EXPECT_EQ(turn["userMessage"]["metadata"]["viaRoduzazed"], true) << turn["userMessage"].dump();
  EXPECT_NE(turn["userMessage"]["content"].get<std::string>().find(receipts[0]), std::string::npos);

  // The job left the table; the chat takes a new takeover.
  EXPECT_TRUE(job_entry(snapshot(), job).is_null());
  const std::string again = start_lite("Add a second greeting.");
  EXPECT_EQ(wait_lite_finished(again)["status"], "done");
  EXPECT_EQ(everything_said().find(testing::kJobKey), std::string::npos);
}

TEST_F(LiteJob, InterjectionAndBriefingReachTheNextProxyTurn) {
  std::atomic<int> coding_turns{0};
  lite_.queue(LiteRole::proxy, testing::text_reply("Build the landing page."));
  lite_.choose(LiteRole::coding, [&](const ProviderRequest& request) {
    if (++coding_turns == 1) return ReplyScript().text("Working on the page").stall();
    if (answered_this_turn(request, "c_receipt"))
      return testing::text_reply("Receipt written.");
    const std::string path = receipt_path_told(request);
    if (path.empty()) return testing::text_reply("Done.");
    return testing::tool_reply("c_receipt", "files_create_new", {{"path", path}, {"content", kReceiptText}});
  });
  lite_.queue(LiteRole::interject, testing::interject_reply("I will switch the page to blue.", "They want blue."));

  const std::string job = start_lite("Make a landing page.");
  ASSERT_TRUE(lite_.wait_for(LiteRole::coding, 1));

  // While the coding turn runs: a second takeover of the chat is refused, a new briefing is taken.
  const std::optional<Json> second = call_lite_start(lite_start_request("Another one."));
  EXPECT_EQ(answer_error(second), "This chat is still generating. Wait or stop it before Takeover.");
  const std::optional<Json> briefed = host().call(
      "vantor_roduzazed_lite_set_briefing", Json{{"request", {{"jobId", job}, {"briefing", "  Make it blue.  "}}}});
  EXPECT_TRUE(answer_value(briefed).is_null()) << answer_error(briefed);

  const std::optional<Json> interjected = interject(job, "  Use blue, not grey.  ", true);
  EXPECT_TRUE(answer_value(interjected).is_null()) << answer_error(interjected);
  const std::optional<Json> filed = next_event(testing::kLiteInterjectEvent);
  ASSERT_TRUE(filed);
  EXPECT_EQ((*filed)["phase"], "user");
  EXPECT_EQ((*filed)["jobId"], job);
  EXPECT_EQ((*filed)["threadId"], testing::kLiteThread);
  EXPECT_EQ((*filed)["note"], "Use blue, not grey.");
  EXPECT_EQ((*filed)["speech"], "");
  EXPECT_EQ((*filed)["now"], true);
  const std::string turn_id = (*filed)["turnId"].get<std::string>();
  EXPECT_EQ(turn_id.rfind("lite-interject-", 0), 0u) << turn_id;
  const std::optional<Json> answered = next_event(testing::kLiteInterjectEvent);
  ASSERT_TRUE(answered);
  EXPECT_EQ((*answered)["phase"], "reply");
  EXPECT_EQ((*answered)["turnId"], turn_id);
  EXPECT_EQ((*answered)["note"], "Use blue, not grey.");
  EXPECT_EQ((*answered)["speech"], "I will switch the page to blue.\n\nThey want blue.");

  // The stopped turn did not end the job: the next proxy turn hears the answer and the briefing.
  const Json finished = wait_lite_finished(job);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["outcomeIntent"], "Make it blue.");
  const std::vector<ProviderRequest> proxies = lite_.requests(LiteRole::proxy);
  ASSERT_GE(proxies.size(), 2u);
  const std::string after = proxies[1].body["messages"].dump();
  EXPECT_NE(after.find("[USER]\\nI will switch the page to blue.\\n\\nThey want blue.\\n\\nPrioritize incorporating "
                       "this guidance into the remainder of the task."),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("BRIEFING:\\nMake it blue."), std::string::npos) << after;
  EXPECT_NE(after.find("OUTCOME INTENT (standing):\\nMake it blue."), std::string::npos) << after;

  // The exchange is a turn of the chat: the user's words and the proxy's answer.
  const Json thread = stored_thread(testing::kLiteThread);
  const Json* stored = nullptr;
  for (const Json& turn : thread["turns"]) {
    if (turn["id"] == turn_id) stored = &turn;
  }
  ASSERT_NE(stored, nullptr) << thread.dump();
  EXPECT_EQ((*stored)["liteInterject"], true);
  EXPECT_EQ((*stored)["userMessage"]["content"], "Use blue, not grey.");
  EXPECT_FALSE((*stored)["completedAt"].is_null());
  const Json& events = (*stored)["rawEvents"];
  ASSERT_EQ(events.size(), 2u) << stored->dump();
  EXPECT_EQ(events[1]["role"], "assistant");
  EXPECT_EQ(events[1]["content"], "I will switch the page to blue.\n\nThey want blue.");
  EXPECT_EQ(events[1]["metadata"]["viaRoduzazed"], true);
}

TEST_F(LiteJob, FailedInterjectionAnswerIsStoredAsAFailure) {
  lite_.queue(LiteRole::proxy, testing::text_reply("Build the landing page."));
  std::atomic<int> coding_turns{0};
  auto receipt = write_receipt_then("Receipt written.");
  lite_.choose(LiteRole::coding, [&, receipt](const ProviderRequest& request) {
    if (++coding_turns == 1) return ReplyScript().text("Working on the page").stall();
    return receipt(request);
  });
  lite_.choose(LiteRole::interject, [](const ProviderRequest&) {
    return ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})");
  });
  const std::string job = start_lite("Make a landing page.");
  ASSERT_TRUE(lite_.wait_for(LiteRole::coding, 1));
  EXPECT_TRUE(answer_value(interject(job, "Use blue.", true)).is_null());

  const std::optional<Json> answered = next_event(testing::kLiteInterjectEvent, [](const Json& payload) {
    return payload.value("phase", std::string()) == "reply";
  });
  ASSERT_TRUE(answered);
  EXPECT_EQ((*answered)["speech"], "");
  EXPECT_NE((*answered)["error"].get<std::string>().find("401"), std::string::npos) << answered->dump();
  // A final error is not retried.
  EXPECT_EQ(lite_.count(LiteRole::interject), 1u);

  const std::string turn_id = (*answered)["turnId"].get<std::string>();
  const Json thread = stored_thread(testing::kLiteThread);
  const Json* stored = nullptr;
  for (const Json& turn : thread["turns"]) {
    if (turn["id"] == turn_id) stored = &turn;
  }
  ASSERT_NE(stored, nullptr) << thread.dump();
  // The store keeps a turn's metadata on the turn itself.
  EXPECT_EQ((*stored)["liteInterject"], true);
  EXPECT_EQ((*stored)["status"], "failed");
  EXPECT_NE((*stored).value("error", std::string()).find("401"), std::string::npos) << stored->dump();
  EXPECT_FALSE((*stored)["completedAt"].is_null());
  EXPECT_EQ((*stored)["rawEvents"].size(), 1u) << stored->dump();
  EXPECT_EQ((*stored)["rawEvents"][0]["role"], "user");

  // The user's own words still reach the job, as theirs.
  ASSERT_TRUE(lite_.wait_for(LiteRole::proxy, 2));
  const std::string after = lite_.requests(LiteRole::proxy)[1].body["messages"].dump();
  EXPECT_NE(after.find("[USER]\\nUse blue.\\n\\nPrioritize"), std::string::npos) << after;
  EXPECT_EQ(wait_lite_finished(job)["status"], "done");
}

TEST_F(LiteJob, ProviderFailurePausesUntilTheResume) {
  std::atomic<bool> failing{true};
  lite_.choose(LiteRole::intent, [&](const ProviderRequest&) {
    if (failing) return ReplyScript::http_error(503, R"({"error":{"message":"upstream unavailable"}})");
    return testing::intent_reply("The greeting works.", "Hand back when the greeting exists.", "Where it is.");
  });
  lite_.choose(LiteRole::coding, write_receipt_then("Receipt written."));
  const std::string job = start_lite("Add a greeting file.");

  const Json paused = wait_lite_finished(job, "paused");
  EXPECT_EQ(paused["pauseReason"], "provider");
  EXPECT_EQ(paused["summary"].get<std::string>().rfind("Paused. Model provider error. ", 0), 0u) << paused.dump();
  EXPECT_EQ(paused["rounds"], 0);
  EXPECT_EQ(paused["usage"]["wakeCount"], 2);
  // One retry at once, then the pause: three attempts each.
  EXPECT_EQ(lite_.count(LiteRole::intent), 6u);
  const Json entry = job_entry(snapshot(), job);
  EXPECT_EQ(entry["status"], "paused") << entry.dump();
  EXPECT_EQ(entry["pauseReason"], "provider");

  // A paused job still holds its chat; interjections and briefings wait for a running job.
  EXPECT_EQ(answer_error(call_lite_start(lite_start_request("Another one."))),
            "This chat already has a live Roduzazed job (" + job + ").");
  EXPECT_EQ(answer_error(interject(job, "Hello?", false)), "Roduzazed is not running.");
  EXPECT_EQ(answer_error(host().call("vantor_roduzazed_lite_set_briefing",
                                     Json{{"request", {{"jobId", job}, {"briefing", "Later."}}}})),
            "Roduzazed is not running.");

  failing = false;
  const std::optional<Json> resumed = resume(job);
  EXPECT_TRUE(answer_value(resumed).is_object()) << answer_error(resumed);
  const Json again = wait_lite_finished(job, "resumed");
  EXPECT_EQ(again["summary"], "");
  EXPECT_TRUE(again["pauseReason"].is_null());
  const Json finished = wait_lite_finished(job);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(lite_.count(LiteRole::intent), 7u);
}

// A proxy that never declares the outcome delivered does not drive the coding agent without end: the
// takeover stops at its bound of coding turns, says why in its end, and leaves the chat whole and free
// for the next takeover.
TEST_F(LiteJob, AProxyThatNeverHandsBackStopsAtTheRoundBound) {
  std::atomic<bool> endless{true};
  std::atomic<int> instructions{0};
  lite_.choose(LiteRole::proxy, [&](const ProviderRequest&) {
    if (endless) return testing::text_reply("Polish it once more, pass " + std::to_string(++instructions) + ".");
    return testing::tool_reply("call_done", "mark_outcome_as_fully_delivered", Json{{"summary", "Delivered."}});
  });
  lite_.choose(LiteRole::coding, [](const ProviderRequest&) { return testing::text_reply("Polished."); });
  const std::string job = start_lite("Polish the greeting.");

  const Json finished = wait_lite_finished(job);
  EXPECT_EQ(finished["status"], "failed") << finished.dump();
  EXPECT_EQ(finished["summary"], lite::lite_rounds_exhausted_summary());
  EXPECT_NE(finished["summary"].get<std::string>().find(std::to_string(lite::kMaxLiteRounds) + " coding turns"),
            std::string::npos);
  EXPECT_EQ(finished["rounds"], lite::kMaxLiteRounds);
  // The proxy had its word after the last coding turn; that instruction was never sent.
  EXPECT_EQ(lite_.count(LiteRole::proxy), lite::kMaxLiteRounds + 1);
  EXPECT_EQ(lite_.count(LiteRole::coding), lite::kMaxLiteRounds);
  EXPECT_EQ(lite_.count(LiteRole::audit), 0u);
  EXPECT_TRUE(job_entry(snapshot(), job).is_null());

  // Every coding turn the job ran is kept in the chat, in order.
  const Json thread = stored_thread(testing::kLiteThread);
  ASSERT_EQ(thread["turns"].size(), lite::kMaxLiteRounds) << thread.dump();
  for (std::uint32_t round = 0; round < lite::kMaxLiteRounds; ++round) {
    const std::string content = thread["turns"][round]["userMessage"]["content"].get<std::string>();
    EXPECT_NE(content.find("Polish it once more, pass " + std::to_string(round + 1) + "."), std::string::npos)
        << round << ": " << content;
  }

  // The chat takes a new takeover, which counts its own turns afresh.
  endless = false;
  lite_.choose(LiteRole::coding, write_receipt_then("Receipt written."));
  const Json again = wait_lite_finished(start_lite("Hand it back this time."));
  EXPECT_EQ(again["status"], "done") << again.dump();
  EXPECT_EQ(again["rounds"], 1);
}

TEST_F(LiteJob, CancelWhileCodingEndsTheTakeover) {
  lite_.queue(LiteRole::proxy, testing::text_reply("Build the landing page."));
  lite_.queue(LiteRole::coding, ReplyScript().text("Working on the page").stall());
  const std::string job = start_lite("Make a landing page.");
  ASSERT_TRUE(lite_.wait_for(LiteRole::coding, 1));
  const std::size_t before_cancel = cursor_;
  EXPECT_EQ(answer_value(cancel(job)), 1);
  const Json cancelled = wait_lite_finished(job);
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["summary"], "Task Ready to Begin");
  EXPECT_EQ(cancelled["threadId"], testing::kLiteThread);
  EXPECT_EQ(cancelled["outcomeIntent"], "The greeting works.");
  // A Lite job's end is announced as a Lite job's only (the other event would have come before it).
  EXPECT_EQ(job_events(testing::kJobFinishedEvent, job), std::vector<Json>{});
  // The stopped coding turn is filed as cancelled once it has ended; then the chat is free for a
  // new takeover.
  cursor_ = before_cancel;
  const std::optional<Json> stopped = next_event(testing::kJobWakeEvent, [&](const Json& payload) {
    return payload.value("jobId", std::string()) == job && payload.value("actor", std::string()) == "coding";
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ((*stopped)["result"], "cancelled");
  lite_.choose(LiteRole::coding, write_receipt_then("Receipt written."));
  const std::string again = start_lite("Make a landing page.");
  EXPECT_EQ(wait_lite_finished(again)["status"], "done");
}

TEST_F(LiteJob, CommandsRefuseWhatTheyCannotDo) {
  struct Refusal {
    const char* command;
    Json request;
    const char* error;
  };
  const std::vector<Refusal> refusals = {
      {"vantor_roduzazed_lite_start", {{"threadId", "   "}}, "threadId is required."},
      {"vantor_roduzazed_lite_start",
       {{"threadId", "chat-unbound"}, {"apiKey", "k"}, {"model", "m"}},
       "Takeover requires a folder bound to this chat."},
      {"vantor_roduzazed_lite_start",
       {{"threadId", "chat-unbound"}, {"workspaceRoot", folder_}, {"apiKey", "k"}},
       "Roduzazed requires a selected model."},
      {"vantor_roduzazed_lite_interject", {{"jobId", " "}, {"text", " "}}, "jobId is required."},
      {"vantor_roduzazed_lite_interject", {{"jobId", "job-1"}, {"text", " "}}, "Interject text is required."},
      {"vantor_roduzazed_lite_interject", {{"jobId", "job-1"}, {"text", "hi"}}, "Roduzazed job is not live."},
      {"vantor_roduzazed_lite_set_briefing", {{"jobId", " "}, {"briefing", "b"}}, "jobId is required."},
      {"vantor_roduzazed_lite_set_briefing", {{"jobId", "job-1"}, {"briefing", "  "}}, "Briefing cannot be empty."},
      {"vantor_roduzazed_lite_set_briefing", {{"jobId", "job-1"}, {"briefing", "b"}}, "Roduzazed job is not live."},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(answer_error(host().call(refusal.command, Json{{"request", refusal.request}})), refusal.error)
        << refusal.command << " " << refusal.request.dump();
  }
  // None of them left a job behind.
  EXPECT_TRUE(snapshot()["jobs"].empty()) << snapshot().dump();
}

}  // namespace
}  // namespace quorvex::orchestrator::lite_job_e2e
