// The host backend's coding turns, seating and a peer's turns, run for real: chat lanes bound to a
// real project folder, the job's record in the job table, and the coding agent played by the local
// OpenAI-compatible provider on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "orchestrator/host/backend_host_turn.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/host_backend_fixture.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr const char* kJob = "0b0f6c1e-1d2a-4c3b-8e4f-5a6b7c8d9e0f";

class CodingTurns : public HostBackendTest {
 protected:
  void bind_chat(const std::string& chat) {
    ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), chat, project()).ok());
  }
  // A job of the table, as the start registers it: live, its folder scanned as it is now.
  void add_job(const std::string& status, std::optional<std::string> thread_a = std::nullopt,
               std::optional<std::string> thread_b = std::nullopt) {
    orchestrator::table::OrchestratorJobEntry job;
    job.job_id = kJob;
    job.kind = "full";
    job.status = status;
    job.project_folder = project();
    job.run_owner = "vantor_host";
    job.thread_id = std::move(thread_a);
    job.thread_id_b = std::move(thread_b);
    (*controller_->jobs.lock_or_fatal())[kJob] = job;
  }
  std::optional<records::stored::DiskPulse> disk_pulse() {
    auto table = controller_->jobs.lock_or_fatal();
    auto found = table->find(kJob);
    if (found == table->end()) return std::nullopt;
    return found->second.disk_pulse;
  }
  Result<CodingTurnOutcome> send(const std::string& thread, const std::string& message, const std::string& slot = "a") {
    return run(backend().send_to_coding_thread(kJob, thread, message, slot, llm(), {}, std::nullopt));
  }
};

TEST_F(CodingTurns, AMessageRunsOneTurnOnTheThreadThatEditsTheFolderAndMovesTheJobsDiskPulse) {
  write_project_file("src/app.ts", "export const total = 1;\n");
  bind_chat("chat-a");
  open_window("main");
  registry::bind_job_window(routing(), kJob, "main");
  add_job("running");
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::tool_reply(
      "call_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  provider_.enqueue(testing::text_reply("Bumped."));

  Result<CodingTurnOutcome> outcome = send("  chat-a ", "  Bump the total.  ", " B ");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, CodingTurnStatus::kOk) << outcome->error.value_or("");
  EXPECT_EQ(outcome->reply, "Bumped.");
  EXPECT_EQ(outcome->thread_id, "chat-a");
  ASSERT_TRUE(outcome->turn_id);
  EXPECT_FALSE(outcome->turn_id->empty());
  ASSERT_EQ(outcome->receipt.mutation_receipts.size(), 1u);
  EXPECT_EQ(outcome->receipt.mutation_receipts[0], (Json{{"kind", "edit"}, {"path", "/src/app.ts"}}));
  ASSERT_TRUE(outcome->receipt.usage) << "the turn's usage reaches the job";

  // The Roduzazed drives the turn: the edit was not put to the window.
  EXPECT_TRUE(events_named("vantor://host-turn-request").empty());
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body["model"], "local/coder");

  // The job's record shows the edit, and the windows heard of it.
  const auto pulse = disk_pulse();
  ASSERT_TRUE(pulse);
  EXPECT_EQ(pulse->edited, 0u) << "the baselines were taken at the first refresh";
  EXPECT_FALSE(events_named("vantor://roduzazed-changed").empty());
  // The turn's binding of the chat to the job's window ends with it.
  EXPECT_FALSE(registry::lookup_thread_window(routing(), "chat-a"));
  EXPECT_EQ(all_event_text().find(kTestKey), std::string::npos) << "the key left the app";
}

TEST_F(CodingTurns, TheSlotTextBInAnyCaseSendsToSlotBAndAnyOtherToSlotA) {
  bind_chat("chat-a");
  add_job("running");
  struct Case {
    std::string slot;
    std::string agent;
  };
  const std::vector<Case> cases = {{" B ", "CodingAgentB"}, {"b", "CodingAgentB"}, {"a", "CodingAgentA"},
                                   {"", "CodingAgentA"},   {"  ", "CodingAgentA"}, {"bb", "CodingAgentA"}};
  // Every request is answered alike: side calls of the turns may come in between.
  provider_.set_chooser([](const testing::ProviderRequest&) { return testing::text_reply("Fine."); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string message = "Say fine, round " + std::to_string(i) + ".";
    Result<CodingTurnOutcome> outcome = send("chat-a", message, cases[i].slot);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    bool found = false;
    for (const auto& request : provider_.chat_requests()) {
      const std::string messages = request.body["messages"].dump();
      if (messages.find(message) == std::string::npos || !request.body.contains("tools")) continue;
      found = true;
      EXPECT_NE(messages.find("You are " + cases[i].agent), std::string::npos) << "'" << cases[i].slot << "'";
    }
    EXPECT_TRUE(found) << message;
  }
}

TEST_F(CodingTurns, TheDiskPulseCountsWhatTheTurnChangedAgainstTheBaselines) {
  write_project_file("src/app.ts", "export const total = 1;\n");
  bind_chat("chat-a");
  add_job("running");
  (*controller_->baselines.lock_or_fatal())[kJob] = {{"/src/app.ts", "export const total = 1;\n"}};
  provider_.enqueue(testing::tool_reply("call_new", "files_create_new",
                                        {{"path", "notes/todo.md"}, {"content", "# Todo\n- ship it\n"}}));
  provider_.enqueue(testing::text_reply("Noted."));

  Result<CodingTurnOutcome> outcome = send("chat-a", "Write a todo note.");
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, CodingTurnStatus::kOk);
  const auto pulse = disk_pulse();
  ASSERT_TRUE(pulse);
  EXPECT_EQ(pulse->created, 1u);
  EXPECT_EQ(pulse->files, 1u);
  EXPECT_TRUE(pulse->has_activity);
}

TEST_F(CodingTurns, RefusalsComeBeforeAnyTurnRuns) {
  bind_chat("chat-a");
  add_job("running");
  struct Case {
    std::optional<std::string> thread;
    std::string message;
    std::string error;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "Do it.", "thread_id is required for host chat turn."},
      {"   ", "Do it.", "thread_id is required for host chat turn."},
      {"   ", "  ", "thread_id is required for host chat turn."},
      {"chat-a", " \n ", "host chat turn text is required."},
  };
  for (const Case& c : cases) {
    Result<CodingTurnOutcome> outcome =
        run(backend().send_to_coding_thread(kJob, c.thread, c.message, "a", llm(), {}, std::nullopt));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), c.error);
  }
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(CodingTurns, ATurnThatFailedLeavesTheDiskPulseAlone) {
  bind_chat("chat-a");
  add_job("running");
  provider_.enqueue(testing::ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  Result<CodingTurnOutcome> failed = send("chat-a", "Do it.");
  ASSERT_TRUE(failed.ok()) << failed.error();
  EXPECT_EQ(failed->status, CodingTurnStatus::kFailed);
  EXPECT_TRUE(failed->error);
  EXPECT_FALSE(disk_pulse());
  EXPECT_TRUE(events_named("vantor://roduzazed-changed").empty());
  EXPECT_EQ(all_event_text().find(kTestKey), std::string::npos) << "the key left the app";
}

TEST_F(CodingTurns, ATurnThatCompletedForAJobNoLongerLiveLeavesItsRecordAlone) {
  bind_chat("chat-a");
  add_job("paused");
  provider_.enqueue(testing::text_reply("Nothing to do."));
  Result<CodingTurnOutcome> paused = send("chat-a", "Do it.");
  ASSERT_TRUE(paused.ok()) << paused.error();
  EXPECT_EQ(paused->status, CodingTurnStatus::kOk) << paused->error.value_or("");
  EXPECT_FALSE(disk_pulse());
  EXPECT_TRUE(events_named("vantor://roduzazed-changed").empty());
}

TEST_F(CodingTurns, ACancelledTokenEndsTheTurnAsCancelled) {
  bind_chat("chat-a");
  add_job("running");
  runtime::CancellationToken token;
  token.cancel();
  provider_.enqueue(testing::text_reply("Never read."));
  Result<CodingTurnOutcome> outcome =
      run(backend().send_to_coding_thread(kJob, "chat-a", "Do it.", "a", llm(), token, std::nullopt));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, CodingTurnStatus::kCancelled);
}

// ---- Seating ---------------------------------------------------------------------------------

class Seating : public CodingTurns {
 protected:
  Result<SeatedCodingThreads> seat(std::optional<std::string> opening = std::nullopt,
                                   runtime::CancellationToken token = {}) {
    return run(backend().seat_coding_threads(project(), "Ship it.", llm(), kJob, std::move(opening), token));
  }
  std::filesystem::path brain() {
    auto dir = paths::workspace_brain_data_dir(home_.app_paths(), project());
    EXPECT_TRUE(dir.ok());
    return dir.ok() ? *dir : std::filesystem::path();
  }
  void write_seal(std::optional<std::string> session_a, std::optional<std::string> seal_thread,
                  std::optional<std::string> session_b) {
    OrchestratorSeal seal = new_orchestrator_seal(kJob, project(), "Ship it.", "", 1, PauseReason::kUser, {}, {}, "m");
    seal.session.coding_thread_id = std::move(session_a);
    seal.session.coding_thread_id_b = std::move(session_b);
    seal.thread_id = std::move(seal_thread);
    ASSERT_TRUE(write_orchestrator_seal(seal, brain()).ok());
  }
};

TEST_F(Seating, RefusesWhatIsNotSeated) {
  struct Case {
    std::optional<std::string> a;
    std::optional<std::string> b;
    bool cancelled;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"chat-a", "chat-b", true, "cancelled"},
      {std::nullopt, "chat-b", false,
       "Roduzazed coding thread A is not seated. Start seats chats before Send \u2014 do not attach to invent them."},
      {"chat-a", std::nullopt, false,
       "Roduzazed coding thread B is not seated. Start seats both chats before Send \u2014 do not attach to invent "
       "them."},
  };
  for (const Case& c : cases) {
    add_job("running", c.a, c.b);
    runtime::CancellationToken token;
    if (c.cancelled) token.cancel();
    Result<SeatedCodingThreads> seated = seat(std::nullopt, token);
    ASSERT_FALSE(seated.ok());
    EXPECT_EQ(seated.error(), c.error);
  }
  // Two slots that differ only by blanks are one chat (the seal keeps its values as stored).
  add_job("running", "chat-a", "chat-b");
  write_seal(std::string("  chat-x"), std::nullopt, std::string("chat-x  "));
  Result<SeatedCodingThreads> same = seat();
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(same.error(), "Roduzazed requires distinct seated coding threads for slots A and B.");
  EXPECT_TRUE(notices("roduzazed_seated").empty());
}

TEST_F(Seating, SeatsTheJobsThreadsInItsFolderAndWindowAndAnnouncesThem) {
  write_project_file("index.html", "<h1>Shop</h1>\n");
  open_window("main");
  registry::bind_job_window(routing(), kJob, "main");
  add_job("running", "chat-a", "chat-b");

  Result<SeatedCodingThreads> seated = seat();
  ASSERT_TRUE(seated.ok()) << seated.error();
  EXPECT_FALSE(seated->opening);
  EXPECT_EQ(seated->thread_id, "chat-a");
  EXPECT_EQ(seated->thread_id_b, "chat-b");
  EXPECT_EQ(seated->root_path, project());
  EXPECT_TRUE(seated->has_visible_files);
  EXPECT_NE(seated->workspace_map.find("FOLDER TREE"), std::string::npos) << seated->workspace_map;

  for (const char* chat : {"chat-a", "chat-b"}) {
    auto binding = lanes::binding_for_chat(lanes_->lanes(), chat);
    ASSERT_TRUE(binding) << chat;
    EXPECT_EQ(binding->main.folder, project());
    EXPECT_EQ(registry::lookup_thread_window(routing(), chat), "main");
  }
  const std::vector<Json> sent = notices("roduzazed_seated");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["windowLabel"], "main");
  const Json& body = sent[0]["body"];
  EXPECT_EQ(body.dump(), Json({{"jobId", body["jobId"]}, {"resume", false}, {"rootPath", project()},
                               {"runOwner", "vantor_host"}, {"threadId", "chat-a"}, {"threadIdB", "chat-b"},
                               {"workspaceFileTree", seated->workspace_map}, {"workspaceHasSourceFiles", true}})
                             .dump());
  EXPECT_EQ(body["resume"], false);
  EXPECT_EQ(body["runOwner"], "vantor_host");
  EXPECT_EQ(body["threadId"], "chat-a");
  EXPECT_EQ(body["threadIdB"], "chat-b");
  EXPECT_EQ(body["workspaceHasSourceFiles"], true);
  EXPECT_EQ(body["workspaceFileTree"], seated->workspace_map);
  EXPECT_TRUE(provider_.chat_requests().empty()) << "no opening message, no turn";
}

TEST_F(Seating, AResumedJobTakesItsSlotsFromItsSeal) {
  struct Case {
    std::optional<std::string> session_a;
    std::optional<std::string> seal_thread;
    std::optional<std::string> session_b;
    std::string a;
    std::string b;
  };
  const std::vector<Case> cases = {
      {"sealed-a", "other", "sealed-b", "sealed-a", "sealed-b"},
      {std::nullopt, "sealed-thread", std::nullopt, "sealed-thread", "job-b"},
      {"  ", "sealed-thread", "  ", "job-a", "job-b"},  // a blank first value does not fall through
  };
  for (const Case& c : cases) {
    add_job("running", "job-a", "job-b");
    write_seal(c.session_a, c.seal_thread, c.session_b);
    Result<SeatedCodingThreads> seated = seat();
    ASSERT_TRUE(seated.ok()) << seated.error();
    EXPECT_EQ(seated->thread_id, c.a);
    EXPECT_EQ(seated->thread_id_b, c.b);
  }
  // A seal that cannot be read offers nothing, and the job still counts as resumed.
  std::filesystem::create_directories(brain() / kSealFolderName);
  std::ofstream(brain() / kSealFolderName / (std::string(kJob) + ".json")) << "{ not json";
  open_window("main");
  registry::bind_job_window(routing(), kJob, "main");
  Result<SeatedCodingThreads> seated = seat();
  ASSERT_TRUE(seated.ok()) << seated.error();
  EXPECT_EQ(seated->thread_id, "job-a");
  EXPECT_FALSE(seated->has_visible_files);
  const std::vector<Json> sent = notices("roduzazed_seated");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"]["resume"], true);
}

TEST_F(Seating, AnOpeningMessageRunsTheFirstTurnOnSlotA) {
  add_job("running", "chat-a", "chat-b");
  provider_.enqueue(testing::text_reply("Ready."));
  Result<SeatedCodingThreads> blank = seat(std::string("   "));
  ASSERT_TRUE(blank.ok()) << blank.error();
  EXPECT_FALSE(blank->opening);
  Result<SeatedCodingThreads> seated = seat(std::string(" Look around. "));
  ASSERT_TRUE(seated.ok()) << seated.error();
  ASSERT_TRUE(seated->opening);
  EXPECT_EQ(seated->opening->reply, "Ready.");
  EXPECT_EQ(seated->opening->thread_id, "chat-a");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

// ---- A peer's turns --------------------------------------------------------------------------

class PeerTurns : public CodingTurns {
 protected:
  std::future<Result<host_turn::TurnOutcome>> start(std::optional<std::string> mode, const std::string& job_id,
                                                    runtime::CancellationToken stop = {}) {
    BackendHostTurnRequest request;
    request.stop = stop;
    request.job_id = job_id;
    request.thread_id = "chat-a";
    request.message = "Bump the total.";
    request.settings = llm();
    request.orchestrator_driven = is_orchestrator_driven_mode(mode);
    auto promise = std::make_shared<std::promise<Result<host_turn::TurnOutcome>>>();
    auto future = promise->get_future();
    auto task = std::make_shared<std::optional<runtime::Task<Result<host_turn::TurnOutcome>>>>(
        dispatch_backend_host_turn(backend(), std::move(request)));
    app_->runtime().spawn([promise, task]() -> runtime::Task<void> { promise->set_value(co_await std::move(**task)); });
    return future;
  }
  // Waits (bounded) for the next host-turn request the windows were sent.
  std::optional<Json> next_request(std::future<Result<host_turn::TurnOutcome>>& turn) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
      auto sent = events_named("vantor://host-turn-request");
      if (!sent.empty()) return sent.front().payload;
      if (turn.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return std::nullopt;
    }
    return std::nullopt;
  }
  void script_edit() {
    write_project_file("src/app.ts", "export const total = 1;\n");
    provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
    provider_.enqueue(testing::tool_reply(
        "call_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2"}}})}}));
    provider_.enqueue(testing::text_reply("Done."));
  }
};

TEST_F(PeerTurns, APeerTurnWithoutTheRoduzazedModeAsksTheWindowBeforeItEdits) {
  bind_chat("chat-a");
  open_window("w1");
  open_window("w2");
  registry::bind_thread_window(routing(), "chat-a", "w1");
  registry::bind_job_window(routing(), kJob, "w2");
  script_edit();

  auto turn = start(std::nullopt, kJob);
  std::optional<Json> asked = next_request(turn);
  ASSERT_TRUE(asked) << "the edit was made without the user's approval";
  EXPECT_EQ((*asked)["action"], "host_turn_file_edit_approval");
  EXPECT_EQ((*asked)["windowLabel"], "w1") << "the thread's window comes before the job's";
  ASSERT_TRUE(tools::settle_host_turn_reply(services_->windows, (*asked)["requestId"].get<std::string>(),
                                           Json{{"ok", true}, {"approved", false}, {"reason", "user"}})
                  .ok());
  ASSERT_EQ(turn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Result<host_turn::TurnOutcome> outcome = turn.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 1;\n") << "the user refused the edit";
}

TEST_F(PeerTurns, AnApprovalLeftOpenWhenItsTurnIsStoppedLeavesNothingPending) {
  bind_chat("chat-a");
  open_window("w1");
  registry::bind_thread_window(routing(), "chat-a", "w1");
  script_edit();
  runtime::CancellationToken stop;
  auto turn = start(std::nullopt, "", stop);
  std::optional<Json> asked = next_request(turn);
  ASSERT_TRUE(asked);
  EXPECT_EQ(dispatch_->inner().pending.lock_or_fatal()->size(), 1u);
  stop.cancel();
  ASSERT_EQ(turn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Result<host_turn::TurnOutcome> outcome = turn.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, host_turn::TurnStatus::Stopped);
  EXPECT_TRUE(dispatch_->inner().pending.lock_or_fatal()->empty()) << "the stopped turn's request stays pending";
  // The window's late answer finds nothing to settle.
  Status late = tools::settle_host_turn_reply(services_->windows, (*asked)["requestId"].get<std::string>(),
                                             Json{{"ok", true}, {"approved", true}});
  EXPECT_FALSE(late.ok());
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 1;\n");
}

TEST_F(PeerTurns, OnlyTheRoduzazedModeByNameEditsWithoutAsking) {
  bind_chat("chat-a");
  open_window("w2");
  registry::bind_job_window(routing(), kJob, "w2");
  add_job("running");
  script_edit();

  auto turn = start(std::string(" Roduzazed "), kJob);
  ASSERT_EQ(turn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Result<host_turn::TurnOutcome> outcome = turn.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, host_turn::TurnStatus::Completed);
  EXPECT_TRUE(events_named("vantor://host-turn-request").empty());
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
  // A completed turn for a job refreshes its disk pulse.
  EXPECT_TRUE(disk_pulse());
}

TEST_F(PeerTurns, ATurnOfAThreadAndJobNoWindowOwnsStillRunsAndABlankJobRefreshesNothing) {
  bind_chat("chat-a");
  add_job("running");
  provider_.enqueue(testing::text_reply("Hello."));
  auto turn = start(std::string("roduzazed"), "   ");
  ASSERT_EQ(turn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Result<host_turn::TurnOutcome> outcome = turn.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, host_turn::TurnStatus::Completed);
  EXPECT_EQ(outcome->assistant_text, "Hello.");
  EXPECT_FALSE(disk_pulse());
  EXPECT_TRUE(events_named("vantor://roduzazed-changed").empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::host
