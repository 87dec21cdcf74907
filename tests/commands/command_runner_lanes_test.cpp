// Where command bodies run: synchronous bodies on the application's call
// lane (off the main thread, in call order), asynchronous ones as tasks of the
// application's command-call group that hold no thread while a dialog is open.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell_ports.h"
#include "brain/history_stores.h"
#include "commands/dispatch_invoke.h"
#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::commands {
namespace {

using namespace std::chrono_literals;

// Answers gathered from any thread, with the thread each came on.
class Answers {
 public:
  shell::Responder responder(std::size_t index) {
    return shell::Responder([this, index](shell::Answer answer) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.push_back(Got{index, std::this_thread::get_id(), std::move(answer)});
      changed_.notify_all();
    });
  }
  bool wait_for(std::size_t count, std::chrono::seconds limit = 20s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return got_.size() >= count; });
  }
  struct Got {
    std::size_t index;
    std::thread::id thread;
    shell::Answer answer;
  };
  std::vector<Got> all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Got> got_;
};

shell::InvokeCall make_call(const std::string& command, Json args, shell::Responder responder) {
  shell::InvokeCall call;
  call.command = command;
  call.args = std::move(args);
  call.window_label = "main";
  call.responder = std::move(responder);
  return call;
}

std::unique_ptr<shell::App> make_app(platform::HeadlessBackend*& headless, std::size_t workers) {
  auto backend = platform::make_headless_backend();
  headless = backend.get();
  auto app = std::make_unique<shell::App>(std::move(backend),
                                          shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"},
                                          runtime::RuntimeOptions{.worker_threads = workers, .blocking_threads = 2});
  app::manage_shell_ports(*app);
  app->set_invoke_handler([](shell::InvokeCall& call) { return dispatch_invoke(call); });
  return app;
}

TEST(CommandLanes, SyncBodiesRunOffTheMainThreadAndAnswerInCallOrder) {
  platform::HeadlessBackend* headless = nullptr;
  auto app = make_app(headless, 2);
  constexpr std::size_t kCalls = 300;
  Answers answers;
  std::thread::id main_thread;
  std::thread closer;
  app->set_setup_hook([&](shell::App& running) -> Status {
    main_thread = std::this_thread::get_id();
    for (std::size_t i = 0; i < kCalls; ++i) {
      running.dispatch(make_call("vantor_desktop_platform", Json::object(), answers.responder(i)));
    }
    closer = std::thread([&] {
      answers.wait_for(kCalls);
      running.exit(0);
    });
    return {};
  });
  EXPECT_EQ(app->run({shell::WindowConfig{.label = "main"}}), 0);
  closer.join();

  auto got = answers.all();
  ASSERT_EQ(got.size(), kCalls);
  for (std::size_t i = 0; i < kCalls; ++i) {
    EXPECT_EQ(got[i].index, i);
    EXPECT_NE(got[i].thread, main_thread) << "call " << i << " ran on the main thread";
    EXPECT_TRUE(got[i].answer.ok);
    EXPECT_EQ(got[i].answer.json_text, "\"linux\"");
  }
}

// The only worker stays free while the create-workspace dialog waits for the
// main thread: another task command answers meanwhile, and the waiting call is
// a task of the command-call group.
TEST(CommandLanes, TheCreateWorkspaceDialogHoldsNoWorker) {
  platform::HeadlessBackend* headless = nullptr;
  auto app = make_app(headless, 1);
  headless->queue_dialog_answer(std::nullopt);  // the dialog is cancelled once it shows
  Answers answers;
  bool other_answered_while_open = false;
  std::size_t tasks_while_open = 0;
  std::thread closer;
  app->set_setup_hook([&](shell::App& running) -> Status {
    // The main thread is busy here, so the dialog cannot show before this returns.
    running.dispatch(make_call("vantor_create_workspace", Json{{"name", "Fresh"}}, answers.responder(0)));
    running.dispatch(
        make_call("vantor_native_audio_stop_recording", Json{{"sessionId", "q"}}, answers.responder(1)));
    other_answered_while_open = answers.wait_for(1, 10s);
    // The answered task leaves the group right after its answer.
    for (int i = 0; i < 5000 && running.call_tasks().size() > 1; ++i) std::this_thread::sleep_for(1ms);
    tasks_while_open = running.call_tasks().size();
    closer = std::thread([&answers, &running] {
      answers.wait_for(2);
      running.exit(0);
    });
    return {};
  });
  EXPECT_EQ(app->run({shell::WindowConfig{.label = "main"}}), 0);
  closer.join();
  EXPECT_TRUE(other_answered_while_open);
  EXPECT_EQ(tasks_while_open, 1u);

  auto got = answers.all();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].index, 1u);
  EXPECT_EQ(got[1].index, 0u);
  EXPECT_FALSE(got[1].answer.ok);
  EXPECT_EQ(Json::parse(got[1].answer.json_text), Json("Workspace location selection cancelled."));
  EXPECT_EQ(app->call_tasks().size(), 0u);
}

// Every folder dialog is awaited: while it waits for the main thread no thread
// is held, so a synchronous command called after it (on the call lane) answers
// first. Each dialog is cancelled once it shows.
TEST(CommandLanes, FolderDialogsHoldNoThread) {
  struct Case {
    const char* command;
    bool ok;
    Json answer;
  };
  const std::vector<Case> cases = {
      {"vantor_pick_workspace_folder", false, Json("Workspace selection cancelled.")},
      {"vantor_pick_folder_path", true, Json(nullptr)},
      {"vantor_open_folder", true, Json{{"cancelled", true}, {"folder", ""}}},
      {"vantor_desk_new_chat", true,
       Json{{"cancelled", true},
            {"openedFolder", false},
            {"threadId", ""},
            {"folder", ""},
            {"priorChatId", ""}}},
  };
  for (const Case& c : cases) {
    platform::HeadlessBackend* headless = nullptr;
    auto app = make_app(headless, 1);
    app->state().manage(std::make_shared<lanes::ChatLaneHost>());
    app->state().manage(std::make_shared<registry::AppRegistry>());
    app->state().manage(std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch()));
    app->state().manage(std::make_shared<brain::HistoryStores>());
    headless->queue_dialog_answer(std::nullopt);
    Answers answers;
    bool other_answered_while_open = false;
    std::thread closer;
    app->set_setup_hook([&](shell::App& running) -> Status {
      // The main thread is busy here, so the dialog cannot show before this returns.
      running.dispatch(make_call(c.command, Json::object(), answers.responder(0)));
      running.dispatch(make_call("vantor_desktop_platform", Json::object(), answers.responder(1)));
      other_answered_while_open = answers.wait_for(1, 10s);
      closer = std::thread([&answers, &running] {
        answers.wait_for(2);
        running.exit(0);
      });
      return {};
    });
    EXPECT_EQ(app->run({shell::WindowConfig{.label = "main"}}), 0) << c.command;
    closer.join();
    EXPECT_TRUE(other_answered_while_open) << c.command;

    auto got = answers.all();
    ASSERT_EQ(got.size(), 2u) << c.command;
    EXPECT_EQ(got[0].index, 1u) << c.command;
    EXPECT_EQ(got[1].index, 0u) << c.command;
    EXPECT_EQ(got[1].answer.ok, c.ok) << c.command;
    EXPECT_EQ(Json::parse(got[1].answer.json_text), c.answer) << c.command;
    EXPECT_EQ(headless->queued_dialog_answers(), 0u) << c.command << ": the dialog was shown";
  }
}

}  // namespace
}  // namespace quorvex::commands
