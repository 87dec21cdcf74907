// The start of a designer job against the application's real chat lanes, job table and host-turn
// dispatch: its refusals, each announced (but the first) and none leaving a job behind, and a start
// whose fight cannot be spawned, which takes back everything it filed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lanes/folder_bindings.h"
#include "orchestrator/designer/designer_events.h"
#include "orchestrator/designer/designer_start.h"
#include "orchestrator/designer/designer_texts.h"
#include "orchestrator/host/host_backend_fixture.h"
#include "records/record_json.h"

namespace quorvex::orchestrator::designer {
namespace {

constexpr const char* kChat = "chat-design";

class DesignerStart : public host::HostBackendTest {
 protected:
  start::TurnLaunch plan(const std::string& brief, std::optional<records::HostTurnLlmOverlay> settings) const {
    start::TurnLaunch launch;
    launch.thread_id = kChat;
    launch.text = brief;
    launch.llm = std::move(settings);
    launch.turn_id = "turn-1";
    return launch;
  }
  Result<DesignerStartedAnswer> start(start::TurnLaunch launch) {
    return start_designer_job(DesignerStartCall{services_, "main", std::move(launch)});
  }
  std::vector<Json> finished_events() const {
    std::vector<Json> out;
    for (const auto& event : events_named(kDesignerFinishedEvent)) out.push_back(event.payload);
    return out;
  }
  std::size_t job_count() { return controller_->jobs.lock_or_fatal()->size(); }
};

TEST_F(DesignerStart, RefusalsLeaveNoJobBehind) {
  records::HostTurnLlmOverlay no_model = llm();
  no_model.model = "  ";
  records::HostTurnLlmOverlay no_key = llm();
  no_key.provider = "openrouter";
  no_key.api_key.reset();
  no_key.endpoint.reset();
  struct Case {
    const char* name;
    start::TurnLaunch launch;
    bool bind;
    std::string error;
  };
  start::TurnLaunch blank_thread = plan("A calm page.", llm());
  blank_thread.thread_id = " \t";
  start::TurnLaunch unbound = plan("A calm page.", llm());
  start::TurnLaunch root_only = plan("  ", llm());
  root_only.workspace_root = "  " + project() + "  ";  // the request's folder, trimmed, stands in
  const std::vector<Case> cases = {
      {"no folder", unbound, false, std::string(kFolderRequired)},
      {"no brief", root_only, false, std::string(kBriefRequired)},
      {"a blank chat", blank_thread, false, std::string(kThreadRequired)},
      {"no settings", plan("A calm page.", std::nullopt), true, std::string(kModelRequired)},
      {"no model", plan("A calm page.", no_model), true, "Roduzazed requires a selected model."},
      {"no key", plan("A calm page.", no_key), true, "Roduzazed requires an OpenRouter API key."},
  };
  std::size_t announced = 0;
  for (const Case& c : cases) {
    if (c.bind) {
      ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), kChat, project()).ok());
    }
    Result<DesignerStartedAnswer> started = start(c.launch);
    ASSERT_FALSE(started.ok()) << c.name;
    EXPECT_EQ(started.error(), c.error) << c.name;
    const std::vector<Json> finished = finished_events();
    if (c.error != kThreadRequired) ++announced;
    ASSERT_EQ(finished.size(), announced) << c.name;
    if (c.error != kThreadRequired) {
      EXPECT_EQ(finished.back(), (Json{{"kind", "codingDesignerFinished"},
                                       {"jobKind", "design"},
                                       {"jobId", nullptr},
                                       {"status", "failed"},
                                       {"summary", c.error},
                                       {"threadId", kChat},
                                       {"projectFolder", nullptr},
                                       {"rounds", 0},
                                       {"designSystemMd", ""}}))
          << c.name;
      // The page's record of a designer's end reads it and writes it back as it is.
      const Result<DesignerFinished> read = records::read_from_value<DesignerFinished>(finished.back());
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(records::to_json_value(*read), finished.back()) << c.name;
    }
    EXPECT_EQ(job_count(), 0u) << c.name;
    EXPECT_TRUE(events_named(kDesignerStartedEvent).empty()) << c.name;
  }
}

TEST_F(DesignerStart, AChatWithALiveJobIsRefused) {
  ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), kChat, project()).ok());
  for (const char* status : {"running", "paused", "cancelling"}) {
    orchestrator::table::OrchestratorJobEntry job;
    job.job_id = std::string("lite-") + status;
    job.kind = "lite";
    job.status = status;
    job.thread_id = kChat;
    (*controller_->jobs.lock_or_fatal())[job.job_id] = job;
    Result<DesignerStartedAnswer> started = start(plan("A calm page.", llm()));
    ASSERT_FALSE(started.ok()) << status;
    EXPECT_EQ(started.error(), "This chat already has a live job (" + job.job_id + ").");
    EXPECT_EQ(finished_events().back()["summary"], started.error());
    controller_->jobs.lock_or_fatal()->clear();
  }
}

TEST_F(DesignerStart, AFightThatCannotBeSpawnedTakesItsRegistrationBack) {
  ASSERT_TRUE(lanes::bind_chat_folder(lanes_->lanes(), kChat, project()).ok());
  app_->call_tasks().cancel();  // the application takes no more tasks
  Result<DesignerStartedAnswer> started = start(plan("A calm page.", llm()));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Designer takeover could not start: the application is shutting down.");

  // It was announced, then ended as failed; nothing of it is left running.
  const auto announced = events_named(kDesignerStartedEvent);
  ASSERT_EQ(announced.size(), 1u);
  const std::string job_id = announced[0].payload.value("jobId", std::string());
  ASSERT_EQ(job_id.size(), 36u);
  EXPECT_EQ(finished_events().back()["summary"], started.error());
  EXPECT_EQ(job_count(), 0u);
  EXPECT_FALSE(orchestrator::table::find_live_job_for_thread(*controller_, kChat));
  EXPECT_FALSE(orchestrator::table::find_pause_gate(controller_->gates, job_id));
  EXPECT_FALSE(orchestrator::table::has_orchestrator_job_task(*controller_, job_id));
  EXPECT_FALSE(registry::lookup_job_window(routing(), job_id));
}

}  // namespace
}  // namespace quorvex::orchestrator::designer
