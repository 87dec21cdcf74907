// The parts of the job routes that decide without a running app: how a window's answer becomes the
// peer's reply, which window shows an attached job, the install question and its answer, and the
// workspace tool's call arguments and reply.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/tool_result.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "peer/routes/job_attach_window.h"
#include "peer/routes/job_framework_install.h"
#include "peer/routes/job_window_request.h"
#include "peer/routes/job_workspace_tool.h"
#include "runtime/run_task.h"
#include "testing/kept_windows.h"
#include "testing/temp_dir.h"

namespace quorvex::peer {
namespace {

TEST(JobWindowReply, StatusFollowsTheRequestAndTheWindowsWord) {
  struct Case {
    const char* name;
    Result<Json> answer;
    unsigned status;
  };
  const std::vector<Case> cases = {
      {"answered", Json{{"ok", true}, {"threadId", "t-a"}}, 200},
      {"answered without ok", Json{{"threadId", "t-a"}}, 200},
      {"refused", Json{{"ok", false}, {"error", "cancel requires jobId."}}, 409},
      {"an answer that is no object", Json::array({1}), 502},
      {"no window", Err("No Quorvex window is bound to Roduzazed job `j1`."), 502},
      {"no worker", Err("Quorvex window `main` has no host-turn worker ready."), 502},
      {"timed out", Err("Host turn request timed out after 30000ms (attach)."), 504},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeerReply reply = window_request_reply(c.answer);
    EXPECT_EQ(reply.status, c.status);
    if (c.answer.ok() && c.answer->is_object()) {
      EXPECT_EQ(Json(reply.body), *c.answer);  // the window's answer goes back unchanged
    } else {
      EXPECT_EQ(reply.body["ok"], false);
      EXPECT_EQ(reply.body["error"], c.answer.ok() ? std::string(kWindowAnswerNotObject) : c.answer.error());
    }
  }
}

TEST(AttachWindow, TheNamedWindowElseAnOpenWindowWhoseWorkerHasTheFolderOpen) {
  EXPECT_EQ(named_attach_window(Json{{"windowLabel", " w9 "}, {"window_label", "w8"}}), "w9");
  EXPECT_EQ(named_attach_window(Json{{"windowLabel", "  "}, {"window_label", "w8"}}), "w8");
  EXPECT_EQ(named_attach_window(Json{{"windowLabel", 7}}), std::nullopt);
  EXPECT_EQ(named_attach_window(Json::object()), std::nullopt);

  testing::TempDir projects;
  const std::string shop = (projects.path() / "shop").string();
  const std::string other = (projects.path() / "other").string();
  std::filesystem::create_directories(shop);
  std::filesystem::create_directories(other);
  testing::KeptWindows windows;
  windows.open = {"a-main", "b-shop", "c-bound"};
  registry::WindowRouting routing;
  registry::set_host_turn_ready(routing, "a-main", other);
  registry::set_host_turn_ready(routing, "b-shop", shop + "/");
  registry::mark_host_turn_ready(routing, "c-bound", std::nullopt);  // ready without a folder
  registry::set_host_turn_ready(routing, "gone", shop);              // ready once, closed since
  registry::bind_job_window(routing, "job-1", "c-bound");
  lanes::ChatLaneHost lanes{lanes::PersistedLanes{}};

  EXPECT_EQ(window_showing_folder(routing, windows, lanes, shop), "b-shop");
  EXPECT_EQ(window_showing_folder(routing, windows, lanes, other), "a-main");
  // A folder no window has open has none: not the job's window, nor the focused or first one.
  EXPECT_EQ(window_showing_folder(routing, windows, lanes, projects.path() / "elsewhere"), std::nullopt);
  windows.open = {"a-main", "c-bound"};
  EXPECT_EQ(window_showing_folder(routing, windows, lanes, shop), std::nullopt);
}

// A window with a desk chat shows its desk chat's folder, whatever folder its worker was last made
// ready with (a turn of a side chat on another folder marks it so).
TEST(AttachWindow, AWindowWithADeskChatShowsTheDesksFolder) {
  testing::TempDir projects;
  const std::string shop = (projects.path() / "shop").string();
  const std::string kiosk = (projects.path() / "kiosk").string();
  std::filesystem::create_directories(shop);
  std::filesystem::create_directories(kiosk);
  testing::KeptWindows windows;
  windows.open = {"main"};
  registry::WindowRouting routing;
  lanes::ChatLaneHost lanes{lanes::PersistedLanes{}};
  ASSERT_TRUE(lanes::bind_desk_chat_folder(lanes.lanes(), "main", "desk-1", shop).ok());
  struct Case {
    const char* name;
    std::optional<std::string> ready;  // the root the worker was made ready with; none: not ready
    std::string folder;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"ready with the desk's folder", shop, shop, "main"},
      {"ready with a side chat's folder", kiosk, kiosk, std::nullopt},
      {"the desk's folder while a side chat's marks it", kiosk, shop, "main"},
      {"ready without a folder", std::string(registry::kNoWorkspaceMarker), shop, "main"},
      {"not ready", std::nullopt, shop, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registry::set_host_turn_ready(routing, "main", c.ready);
    EXPECT_EQ(window_showing_folder(routing, windows, lanes, c.folder), c.shown);
  }
}

TEST(AttachWindow, AWindowOpenedForAJobIsWaitedForUntilItsWorkerHasTheFolderOpen) {
  testing::TempDir projects;
  const std::string kiosk = (projects.path() / "kiosk").string();
  std::filesystem::create_directories(kiosk);
  testing::KeptWindows windows;
  windows.open = {"workspace-1"};
  registry::WindowRouting routing;
  runtime::Runtime runtime{{.worker_threads = 2, .blocking_threads = 1}};
  const WindowShowingWait brief{std::chrono::milliseconds(200), std::chrono::milliseconds(10)};
  auto wait = [&](std::string label, WindowShowingWait bound, runtime::CancellationToken stop = {}) {
    return runtime::testing::run_task<std::optional<PeerReply>>(runtime, [&, label, bound, stop]() {
      return await_window_showing(routing, windows, stop, label, kiosk, bound);
    });
  };
  struct Case {
    const char* name;
    std::string label;
    bool peer_gone;
    unsigned status;
    std::string error;
  };
  registry::mark_host_turn_ready(routing, "workspace-1", std::nullopt);  // its page up, no folder yet
  const std::vector<Case> cases = {
      {"never opens the folder", "workspace-1", false, 504,
       "Quorvex window `workspace-1` did not open `" + kiosk + "` within 200ms."},
      {"closed", "workspace-2", false, 502, "Quorvex window `workspace-2` was closed before it opened `" + kiosk + "`."},
      {"the peer went away", "workspace-1", true, 503, kPeerWentAway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::CancellationToken stop;
    if (c.peer_gone) stop.cancel();
    const std::optional<PeerReply> reply = wait(c.label, brief, stop);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body["error"], c.error);
  }

  // The page restores the folder a moment later (its canonical name, here with a slash at the end).
  std::thread page([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    registry::set_host_turn_ready(routing, "workspace-1", kiosk + "/");
  });
  EXPECT_EQ(wait("workspace-1", WindowShowingWait{}), std::nullopt);
  page.join();
}

TEST(InstallQuestion, OneQuestionWithExactOptionsForTheChatsPendingTurn) {
  const Json payload = install_question_payload("chat-1", "install-framework-x", "next", "web");
  EXPECT_EQ(payload["threadId"], "chat-1");
  EXPECT_EQ(payload["turnId"], "install-framework-x");
  ASSERT_EQ(payload["questions"].size(), 1u);
  const Json& question = payload["questions"][0];
  EXPECT_EQ(question["id"], kInstallQuestionId);
  const std::string prompt = question["prompt"].get<std::string>();
  EXPECT_NE(prompt.find("Next.js"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("`web`"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("npx"), std::string::npos) << prompt;
  EXPECT_EQ(question["options"], Json::parse(R"([{"id":"install","label":"Install"},)"
                                             R"({"id":"decline","label":"Don't install"}])"));
  const std::string here = install_question_payload("c", "t", "vite-tsx", ".")["questions"][0]["prompt"];
  EXPECT_NE(here.find("this chat's folder"), std::string::npos) << here;
  EXPECT_EQ(here.find("npx"), std::string::npos) << here;
}

TEST(InstallQuestion, OnlyTheInstallOptionAloneIsConsent) {
  const auto answer = [](Json chosen) {
    return Json{{"ok", true}, {"answers", {{kInstallQuestionId, std::move(chosen)}}}};
  };
  struct Case {
    const char* name;
    Json answer;
    bool consent;
  };
  const std::vector<Case> cases = {
      {"install", answer({{"type", "option"}, {"optionIds", {"install"}}}), true},
      {"decline", answer({{"type", "option"}, {"optionIds", {"decline"}}}), false},
      {"both", answer({{"type", "option"}, {"optionIds", {"install", "decline"}}}), false},
      {"typed words", answer({{"type", "other"}, {"text", "install"}}), false},
      {"dismissed", Json{{"ok", true}, {"answers", Json::object()}}, false},
      {"cancelled", Json{{"ok", false}, {"error", "Coding turn was cancelled."}, {"status", "cancelled"}}, false},
      {"refused but naming install",
       Json{{"ok", false}, {"answers", {{kInstallQuestionId, {{"type", "option"}, {"optionIds", {"install"}}}}}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(install_consented(c.answer), c.consent);
  }
}

TEST(WorkspaceToolCall, ArgumentsAreAnObjectOrJsonTextOfOne) {
  EXPECT_EQ(tool_arguments(Json{{"arguments", {{"queries", {"a"}}}}}), (Json{{"queries", {"a"}}}));
  EXPECT_EQ(tool_arguments(Json{{"arguments", R"({"queries":["b"]})"}}), (Json{{"queries", {"b"}}}));
  EXPECT_EQ(tool_arguments(Json{{"arguments", "[1]"}}), Json::object());
  EXPECT_EQ(tool_arguments(Json{{"arguments", "{broken"}}), Json::object());
  EXPECT_EQ(tool_arguments(Json::object()), Json::object());
}

TEST(WorkspaceToolCall, OnlyTheHandoffAddsItsDeposit) {
  orchestrator::host::WorkspaceToolOutcome outcome;
  outcome.result = "carried";
  outcome.current_versions = {Json{{"path", "/a.ts"}}};
  EXPECT_EQ(Json(tool_outcome_body("search_repo", outcome)), (Json{{"ok", true}, {"resultText", "carried"}}));
  EXPECT_EQ(to_json_text(tool_outcome_body(kHandoffTool, outcome)).value(),
            R"({"ok":true,"resultText":"carried","depositBlocks":[{"path":"/a.ts"}],"narrowToPaths":null,)"
            R"("currentVersionsCleared":false})");
  outcome.paths = std::vector<std::string>{"/a.ts"};
  outcome.reset = true;
  const Json body(tool_outcome_body(kHandoffTool, outcome));
  EXPECT_EQ(body["narrowToPaths"], Json::array({"/a.ts"}));
  EXPECT_EQ(body["currentVersionsCleared"], true);
  // A tool result that carries the answer's blocks holds them as the hand-off gave them.
  EXPECT_EQ(tools::tool_result_from_json(body).handoff, tools::HandoffDeposit{outcome.current_versions});
}

}  // namespace
}  // namespace quorvex::peer
