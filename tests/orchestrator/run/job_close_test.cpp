// Whole Roduzazed jobs that close, through the headless test host on a real temporary project: a job
// that reaches done through two coding rounds (the coding agent reads, edits and creates files and
// runs a terminal command), every request of a job on the default provider naming the app, a job
// that ends blocked, a driver reply without a tool call, and a runaway reasoning that the wake cuts
// off. The events the window hears, the stored coding threads and the mutation ledger are checked
// against what the job did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_close_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;
using testing::CallRole;
using testing::ReplyScript;
using testing::StartedJob;

constexpr const char* kOriginal = "export const total = 1;\nexport const name = \"shop\";\n";
constexpr const char* kEdited = "export const total = 2;\nexport const name = \"shop\";\n";
constexpr const char* kNote = "# Todo\n- ship the total\n";

bool holds(const Json& value, const std::string& part) { return value.dump().find(part) != std::string::npos; }

// The messages of a request, as text.
std::string messages_text(const testing::ProviderRequest& request) { return request.body["messages"].dump(); }

class JobClose : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override { write_project_file("src/app.ts", kOriginal); }

  Json latest_mutation(const std::string& path) {
    return answer_value(host().call("vantor_get_latest_workspace_mutation", Json{{"folder", folder_}, {"path", path}}));
  }

  // Two coding rounds (an edit, then a new file and a terminal command) and a close.
  void script_two_rounds() {
    scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Set the total in src/app.ts to 2.", "call_h1"));
    scripts_.coding(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
    scripts_.coding(testing::tool_reply(
        "c_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                     {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2"}}})}}));
    scripts_.coding(testing::text_reply("The total is 2."));
    scripts_.driver(testing::hand_off_reply({}, {}, "Write notes/todo.md with one item and show it with cat.", "call_h2"));
    scripts_.coding(testing::tool_reply("c_new", "files_create_new", {{"path", "notes/todo.md"}, {"content", kNote}}));
    scripts_.coding(testing::tool_reply("c_run", "terminal_run", {{"command", "cat notes/todo.md"}}));
    scripts_.coding(testing::text_reply("The note is written."));
    scripts_.driver(testing::delivered_reply("The total is 2 and the note is written."));
  }
};

TEST_F(JobClose, ReachesDoneThroughTwoCodingRounds) {
  script_two_rounds();
  const StartedJob job = start_job("Set the total to 2 and keep a todo note.");
  ASSERT_FALSE(job.id.empty());
  EXPECT_EQ(job.answer["kind"], "codingRoduzazedStarted");
  EXPECT_EQ(job.answer["status"], "running");
  EXPECT_EQ(job.answer["source"], "vantor_roduzazed");
  EXPECT_EQ(job.id.size(), 36u) << job.id;
  EXPECT_FALSE(job.thread_a.empty());
  EXPECT_FALSE(job.thread_b.empty());
  EXPECT_NE(job.thread_a, job.thread_b);

  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["kind"], "codingRoduzazedFinished");
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["summary"], "The total is 2 and the note is written.");
  EXPECT_EQ(finished["source"], "vantor_roduzazed");
  EXPECT_EQ(finished["outcomeIntent"], "Set the total to 2 and keep a todo note.");
  EXPECT_EQ(finished["projectFolder"], folder_);
  EXPECT_EQ(finished["threadId"], job.thread_a);
  EXPECT_EQ(finished["windowLabel"], "main");
  EXPECT_EQ(finished["rounds"], 3);
  EXPECT_EQ(finished["hasSeal"], false);
  EXPECT_FALSE(finished.contains("blocker"));
  EXPECT_FALSE(finished.contains("pauseReason"));
  // One file edited and one created since the job's baselines.
  EXPECT_EQ(finished["diskPulse"]["edited"], 1) << finished["diskPulse"].dump();
  EXPECT_EQ(finished["diskPulse"]["created"], 1);
  EXPECT_EQ(finished["diskPulse"]["deleted"], 0);
  EXPECT_EQ(finished["diskPulse"]["files"], 2);
  EXPECT_EQ(finished["diskPulse"]["hasActivity"], true);

  // The files, byte for byte.
  EXPECT_EQ(read_project_file("src/app.ts"), kEdited);
  EXPECT_EQ(read_project_file("notes/todo.md"), kNote);

  // The driver was asked three times, each time with its tools and a required tool choice, on the
  // job's key; the coding agent worked two turns of three requests each.
  const auto wakes = scripts_.requests(CallRole::driver);
  ASSERT_EQ(wakes.size(), 3u);
  for (const auto& request : wakes) {
    EXPECT_EQ(request.body["tool_choice"], "required");
    EXPECT_EQ(request.body["model"], testing::kDriverModel);
    EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + testing::kJobKey);
    for (const char* tool : {"files_to_pass_coding_agent_this_turn", "mark_outcome_as_fully_delivered", "blocked"})
      EXPECT_TRUE(holds(request.body["tools"], tool)) << tool;
  }
  EXPECT_NE(messages_text(wakes[0]).find("Set the total to 2 and keep a todo note."), std::string::npos);
  const auto coding = scripts_.requests(CallRole::coding);
  ASSERT_EQ(coding.size(), 6u);
  EXPECT_NE(messages_text(coding[0]).find("Set the total in src/app.ts to 2."), std::string::npos);
  EXPECT_NE(messages_text(coding[3]).find("Write notes/todo.md"), std::string::npos);
  // The terminal's output came back to the coding agent.
  EXPECT_NE(messages_text(coding[5]).find("ship the total"), std::string::npos);
  // The second wake saw what the first coding turn said.
  EXPECT_NE(messages_text(wakes[1]).find("The total is 2."), std::string::npos) << messages_text(wakes[1]).substr(0, 3000);

  // The window saw the job running, then done, and then no more.
  const auto changed = events_named(testing::kJobChangedEvent);
  ASSERT_FALSE(changed.empty());
  bool seen_running = false;
  std::size_t done_at = changed.size();
  for (std::size_t i = 0; i < changed.size(); ++i) {
    Json entry = job_entry(changed[i]["payload"], job.id);
    if (!entry.is_object()) continue;
    EXPECT_FALSE(entry.contains("windowLabel"));
    if (entry["status"] == "running") seen_running = true;
    if (entry["status"] == "done") done_at = i;
  }
  EXPECT_TRUE(seen_running);
  ASSERT_LT(done_at, changed.size()) << "no snapshot showed the job done";
  Json done_entry = job_entry(changed[done_at]["payload"], job.id);
  EXPECT_EQ(done_entry["threadId"], job.thread_a);
  EXPECT_EQ(done_entry["threadIdB"], job.thread_b);
  EXPECT_EQ(done_entry["kind"], "full");
  EXPECT_EQ(done_entry["runOwner"], "vantor_host");
  Json after = snapshot();
  EXPECT_TRUE(job_entry(after, job.id).is_null()) << after.dump();
  EXPECT_EQ(after["runningCount"], 0);

  // Each wake began with its own item in the feed, named by the job and its round.
  std::vector<std::string> wake_starts;
  for (const Json& item : job_events(testing::kJobFeedEvent, job.id)) {
    if (item["phase"] == "wake_start") {
      wake_starts.push_back(item.value("assistantId", std::string()));
      EXPECT_EQ(item["model"], testing::kDriverModel);
      EXPECT_EQ(item["threadId"], job.thread_a);
    }
  }
  const std::string prefix = "roduzazed:" + job.id + ":";
  EXPECT_EQ(wake_starts, (std::vector<std::string>{prefix + "1", prefix + "2", prefix + "3"}));
  bool sealed_close = false;
  for (const Json& item : job_events(testing::kJobFeedEvent, job.id)) {
    if (item["phase"] == "wake_seal" && item.value("assistantId", std::string()) == prefix + "3")
      sealed_close = item.value("summary", std::string()) == "The total is 2 and the note is written.";
  }
  EXPECT_TRUE(sealed_close);

  // The wake records: the driver's three decisions were filed and broadcast, and stay readable.
  std::vector<std::string> actions;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id)) {
    if (wake["actor"] == "roduzazed" && wake.contains("decisionAction")) actions.push_back(wake["decisionAction"]);
  }
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions.back(), "done");
  Json wakes_report = job_wakes(job.id);
  EXPECT_EQ(wakes_report["jobId"], job.id);
  EXPECT_GE(wakes_report["wakes"].size(), 3u);
  EXPECT_GE(wakes_report["usage"]["wakeCount"].get<int>(), 3);
  EXPECT_GT(wakes_report["usage"]["promptTokens"].get<int>(), 0);

  // The coding threads are stored: slot A holds the two coding turns with the driver's texts, slot B none.
  Json thread_a = stored_thread(job.thread_a);
  ASSERT_EQ(thread_a["turns"].size(), 2u) << thread_a.dump().substr(0, 3000);
  EXPECT_TRUE(holds(thread_a["turns"][0], "Set the total in src/app.ts to 2."));
  EXPECT_TRUE(holds(thread_a["turns"][1], "The note is written."));
  Json thread_b = stored_thread(job.thread_b);
  EXPECT_TRUE(!thread_b.contains("turns") || thread_b["turns"].empty()) << thread_b.dump().substr(0, 2000);

  // The mutation ledger undoes every edit of the job, byte for byte.
  Json edit = latest_mutation("/src/app.ts");
  ASSERT_TRUE(edit.is_object()) << edit.dump();
  EXPECT_EQ(edit["threadId"], job.thread_a);
  EXPECT_EQ(edit["files"][0]["beforeContent"], kOriginal);
  EXPECT_EQ(edit["files"][0]["afterContent"], kEdited);
  Json create = latest_mutation("/notes/todo.md");
  ASSERT_TRUE(create.is_object()) << create.dump();
  EXPECT_EQ(create["files"][0]["operation"], "create");
  EXPECT_EQ(create["files"][0]["afterContent"], kNote);
  answer_value(host().call("vantor_write_file", Json{{"path", "src/app.ts"},
                                                     {"content", edit["files"][0]["beforeContent"]},
                                                     {"threadId", job.thread_a}}));
  fs::remove(fs::path(folder_) / "notes" / "todo.md");
  for (const Json& mutation : {edit, create}) {
    answer_value(host().call("vantor_mark_workspace_mutation_rolled_back",
                             Json{{"folder", folder_}, {"args", {{"mutationId", mutation["id"]}}}}));
  }
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "notes" / "todo.md"));
  EXPECT_TRUE(latest_mutation("/src/app.ts").is_null());
  EXPECT_TRUE(latest_mutation("/notes/todo.md").is_null());

  // A job that closed leaves no seal, and its key is in nothing the host said.
  EXPECT_FALSE(fs::exists(seal_path(job.id)));
  EXPECT_FALSE(seal_exists_command(job.id));
  EXPECT_EQ(everything_said().find(testing::kJobKey), std::string::npos);
}

TEST_F(JobClose, EveryRequestOfAJobOnTheDefaultProviderNamesTheApp) {
  script_two_rounds();
  Json request = start_request("Set the total to 2 and keep a todo note.");
  request["request"].erase("endpoint");
  request["request"]["provider"] = "openrouter";
  const Json started = answer_value(call_start(request));
  const std::string job = started.value("jobId", std::string());
  ASSERT_FALSE(job.empty()) << started.dump();
  EXPECT_EQ(wait_finished(job)["status"], "done");

  // The preparation passes, the driver's wakes and the coding turns all went to the default provider
  // with its attribution: the maker's site and the app's title.
  std::size_t preparation = 0;
  for (const testing::ProviderRequest& sent : provider_.chat_requests()) {
    SCOPED_TRACE(std::string(testing::call_role_name(testing::call_role(sent))) + " " + testing::forced_function(sent));
    preparation += testing::forced_function(sent).starts_with("roduzazed_mise_") ? 1 : 0;
    EXPECT_EQ(sent.path(), "/api/v1/chat/completions");
    EXPECT_EQ(sent.header("HTTP-Referer"), "https://quorvex.dev");
    EXPECT_EQ(sent.header("X-Title"), "Quorvex");
    EXPECT_EQ(sent.header("X-OpenRouter-Title"), "Quorvex");
  }
  EXPECT_GT(preparation, 0u);
  EXPECT_EQ(scripts_.requests(CallRole::driver).size(), 3u);
  EXPECT_EQ(scripts_.requests(CallRole::coding).size(), 6u);
}

TEST_F(JobClose, EndsBlockedWithTheDriversBlocker) {
  scripts_.driver(testing::blocked_reply("Needs a currency.", "Which currency should the total use?"));
  const StartedJob job = start_job("Show the total in the user's currency.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "blocked") << finished.dump();
  EXPECT_EQ(finished["summary"], "Needs a currency.");
  EXPECT_EQ(finished["blocker"], "Which currency should the total use?");
  EXPECT_EQ(finished["rounds"], 1);
  EXPECT_EQ(finished["threadId"], job.thread_a);
  EXPECT_EQ(finished["hasSeal"], false);
  EXPECT_EQ(scripts_.count(CallRole::coding), 0u);
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
  EXPECT_EQ(finished["diskPulse"]["hasActivity"], false);
}

TEST_F(JobClose, BlockedWithABlankBlockerUsesTheSummary) {
  scripts_.driver(testing::blocked_reply("The brief contradicts itself.", "   "));
  const StartedJob job = start_job("Make the total both 1 and 2.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "blocked") << finished.dump();
  EXPECT_EQ(finished["blocker"], "The brief contradicts itself.");
}

TEST_F(JobClose, ADriverReplyWithoutAToolCallIsAskedAgainWithTheDiagnostic) {
  scripts_.driver(testing::text_reply("I would bump the total next."));
  scripts_.driver(testing::delivered_reply("Nothing left to do."));
  const StartedJob job = start_job("Check the total.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["rounds"], 1) << "a miss is another round of the same wake";

  const auto wakes = scripts_.requests(CallRole::driver);
  ASSERT_EQ(wakes.size(), 2u);
  const Json& messages = wakes[1].body["messages"];
  ASSERT_GE(messages.size(), 2u);
  // Each round sends its list in context order: the diagnostic, a system message, stands before the
  // conversation it follows.
  const Json& diagnostic = messages[messages.size() - 2];
  EXPECT_EQ(diagnostic["role"], "system") << messages.dump();
  Json said = Json::parse(diagnostic.value("content", std::string("null")), nullptr, false);
  EXPECT_EQ(said, (Json{{"codingChatTool", "files_to_pass_coding_agent_this_turn"},
                        {"kind", "roduzazed_tool_required"},
                        {"reason", "empty_tool_calls"},
                        {"requiredFields", {"existing_files_to_edit", "new_files_to_create",
                                            "instructions_to_coding_agent_this_turn"}},
                        {"toolChoice", "required"}}))
      << diagnostic.dump();
  const Json& reply = messages[messages.size() - 1];
  EXPECT_EQ(reply["role"], "assistant");
  EXPECT_EQ(reply["content"], "I would bump the total next.");

  bool miss_filed = false;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id))
    miss_filed = miss_filed || (wake["resultSummary"] == "tool_choice_required_miss" && wake["result"] == "ok");
  EXPECT_TRUE(miss_filed);
}

TEST_F(JobClose, RunawayReasoningIsCutOffAndTheDriverIsToldToAct) {
  // 35,000 characters of reasoning in 140 pieces, most two bytes each (the threshold counts
  // characters), then a stream that would never end by itself. Each piece differs from the last: the
  // stream reader takes a repeated piece for a provider resending what it sent.
  ReplyScript runaway;
  std::string wide;
  for (int i = 0; i < 245; ++i) wide += "\u00e9";
  for (int i = 0; i < 140; ++i) runaway.reasoning(wide + " " + std::to_string(1000 + i) + " ");
  runaway.stall();
  scripts_.driver(std::move(runaway));
  scripts_.driver(testing::delivered_reply("Acted at last."));
  const StartedJob job = start_job("Decide quickly.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();
  EXPECT_EQ(finished["summary"], "Acted at last.");

  const auto wakes = scripts_.requests(CallRole::driver);
  ASSERT_EQ(wakes.size(), 2u);
  const Json& messages = wakes[1].body["messages"];
  const Json& notice = messages[messages.size() - 1];
  EXPECT_EQ(notice["role"], "user");
  const std::string generic =
      "You were spinning out vs taking action. You have enough to act. Act on the minimum mutation(s) that moves this "
      "forward regardless of what comes after by calling the tool(s) now. You can re-assess where you stand in the "
      "subsequent turn.";
  const std::string text = notice.value("content", std::string());
  EXPECT_TRUE(text.size() >= generic.size() && text.ends_with(generic)) << text.substr(0, 600);

  bool bailout_filed = false;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id))
    bailout_filed = bailout_filed || wake.value("resultSummary", std::string()).starts_with("reasoning_bailout_");
  EXPECT_TRUE(bailout_filed);
}

TEST_F(JobClose, TheStartCommandRefusesWhatItCannotRun) {
  Json no_model = start_request("Anything.");
  no_model["request"]["model"] = "";
  no_model["request"]["projectFolder"] = "  ";
  EXPECT_EQ(answer_error(call_start(no_model)), "Roduzazed requires a selected model.");

  Json no_folder = start_request("Anything.");
  no_folder["request"]["projectFolder"] = "   ";
  EXPECT_EQ(answer_error(call_start(no_folder)),
            "Start Roduzazed requires projectFolder (the folder the user assigned).");

  Json no_endpoint = start_request("Anything.");
  no_endpoint["request"].erase("endpoint");
  no_endpoint["request"]["provider"] = "OpenAI-Compatible";
  EXPECT_EQ(answer_error(call_start(no_endpoint)), "Roduzazed requires an OpenAI-compatible endpoint.");

  // Nothing was filed for the refused starts.
  Json table = snapshot();
  EXPECT_EQ(table["runningCount"], 0);
  EXPECT_TRUE(table["jobs"].empty()) << table.dump();
}

}  // namespace
}  // namespace quorvex::orchestrator::job_close_e2e
