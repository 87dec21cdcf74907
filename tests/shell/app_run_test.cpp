#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/execution_context.hpp>
#include <boost/asio/query.hpp>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::shell {
namespace {

class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  std::string_view name() const override { return name_; }
  std::string page_script() const override { return "/*" + name_ + "*/"; }
  Status start(App& app) override {
    log_.push_back("start " + name_ + " windows=" + std::to_string(app.window_labels().size()));
    return {};
  }
  void invoke(std::string_view, InvokeCall& call) override { call.responder.resolve_json_text("null"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

const char* run_event_name(RunEvent event) {
  switch (event) {
    case RunEvent::Ready: return "Ready";
    case RunEvent::ExitRequested: return "ExitRequested";
    case RunEvent::Exit: return "Exit";
  }
  return "?";
}

// A service of one of the runtime's execution contexts that notes when the context destroys it, as it
// destroys its strands' and timers' services.
class ContextEnd final : public boost::asio::execution_context::service {
 public:
  static inline boost::asio::execution_context::id id;
  explicit ContextEnd(boost::asio::execution_context& context) : service(context) {}
  ~ContextEnd() override {
    if (ended) *ended = true;
  }
  std::shared_ptr<bool> ended;

 private:
  void shutdown() override {}
};

// A managed state that notes, as it is destroyed, whether that context had gone before it.
struct ContextUser {
  std::shared_ptr<bool> context_ended;
  std::shared_ptr<bool> context_gone_first;
  ~ContextUser() { *context_gone_first = *context_ended; }
};

class AppRunTest : public ::testing::Test {
 protected:
  AppRunTest() {
    auto backend = platform::make_headless_backend();
    headless = backend.get();
    app = std::make_unique<App>(std::move(backend), AppIdentity{"Quorvex", "dev.quorvex.tests", "0.0.0"},
                                runtime::RuntimeOptions{1, 1});
    app->set_run_event_handler([this](App&, RunEvent event) { log.push_back(run_event_name(event)); });
  }

  static WindowConfig window(const std::string& label) {
    WindowConfig config;
    config.label = label;
    return config;
  }

  platform::HeadlessBackend* headless = nullptr;
  std::unique_ptr<App> app;
  std::vector<std::string> log;
};

TEST_F(AppRunTest, StartsPluginsThenWindowsThenSetupThenReady) {
  app->add_plugin(std::make_unique<RecordingPlugin>("deep-link", log));
  app->set_setup_hook([this](App& running) {
    log.push_back("setup windows=" + std::to_string(running.window_labels().size()));
    // A plugin added by the setup hook starts at once and applies to later windows.
    running.add_plugin(std::make_unique<RecordingPlugin>("updater", log));
    EXPECT_TRUE(running.create_window(window("workspace-1")).ok());
    return Status{};
  });
  app->set_run_event_handler([this](App& running, RunEvent event) {
    log.push_back(run_event_name(event));
    if (event == RunEvent::Ready) running.exit(3);
  });

  EXPECT_EQ(app->run({window("main")}), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"start deep-link windows=0", "setup windows=1", "start updater windows=1",
                                           "Ready", "ExitRequested", "Exit"}));
  auto main = headless->window("main");
  auto later = headless->window("workspace-1");
  ASSERT_TRUE(main && later);
  EXPECT_NE(main->page_script.find("/*deep-link*/"), std::string::npos);
  EXPECT_EQ(main->page_script.find("/*updater*/"), std::string::npos);
  EXPECT_NE(later->page_script.find("/*updater*/"), std::string::npos);
  EXPECT_NE(later->page_script.find(R"(("workspace-1", {)"), std::string::npos);
}

TEST_F(AppRunTest, ClosingTheLastWindowEndsTheApplicationThroughExitRequested) {
  std::vector<std::string> window_events;
  app->set_window_event_handler("main", [&](App&, shell::WindowEventKind kind) {
    window_events.push_back(kind == shell::WindowEventKind::Destroyed ? "destroyed" : "other");
  });
  app->set_setup_hook([](App& running) {
    running.run_on_main_thread([&running] { EXPECT_TRUE(running.backend().close_window("main").ok()); });
    return Status{};
  });
  EXPECT_EQ(app->run({window("main")}), 0);
  EXPECT_EQ(window_events, std::vector<std::string>{"destroyed"});
  EXPECT_EQ(log, (std::vector<std::string>{"Ready", "ExitRequested", "Exit"}));
}

TEST_F(AppRunTest, ExitRequestedIsDeliveredOnceForRepeatedExits) {
  app->set_setup_hook([](App& running) {
    running.exit(0);
    running.exit(1);
    return Status{};
  });
  EXPECT_EQ(app->run({window("main")}), 0);
  // Queued behind the start-up work: Ready comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"Ready", "ExitRequested", "Exit"}));
}

TEST_F(AppRunTest, PageMessagesAreAnsweredIntoTheCallingPage) {
  app->set_invoke_handler([](InvokeCall& call) {
    if (call.command != "vantor_echo_label") return false;
    call.responder.resolve_json_text(Json(call.window_label).dump());
    return true;
  });
  app->set_setup_hook([this](App& running) {
    EXPECT_TRUE(running.create_window(window("workspace-2")).ok());
    headless->post_page_message("workspace-2", R"({"id":5,"cmd":"vantor_echo_label","args":{}})");
    headless->post_page_message("main", R"({"id":6,"cmd":"vantor_missing"})");
    headless->post_page_message("main", R"({"id":7,"cmd":"x","args":[]})");
    headless->post_page_message("main", "garbage");
    running.run_on_main_thread([&running] { running.exit(0); });
    return Status{};
  });
  app->run({window("main")});
  EXPECT_EQ(headless->evaluated_scripts("workspace-2"),
            std::vector<std::string>{R"(window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.settle(5,true,"workspace-2");)"});
  auto main_scripts = headless->evaluated_scripts("main");
  ASSERT_EQ(main_scripts.size(), 2u);  // the garbage line had no id to answer
  EXPECT_NE(main_scripts[0].find(R"(settle(6,false,"Command vantor_missing not found"))"), std::string::npos);
  EXPECT_NE(main_scripts[1].find("settle(7,false,"), std::string::npos);
}

// A document in the window other than its own page (a frame) is answered alone: its answers never
// settle a call of the window's page, whose ids it may share.
TEST_F(AppRunTest, MessagesOfOtherDocumentsAreRefusedToThemAlone) {
  const auto remote = permissions::CallContext::Remote;
  app->set_setup_hook([this, remote](App& running) {
    headless->post_page_message("main", R"({"id":1,"cmd":"plugin:store|get","args":{}})", remote);
    headless->post_page_message("main", R"({"id":2,"cmd":"vantor_desktop_platform","args":{}})", remote);
    headless->post_page_message("main", "garbage", remote);
    running.run_on_main_thread([&running] { running.exit(0); });
    return Status{};
  });
  app->run({window("main")});
  EXPECT_TRUE(headless->evaluated_scripts("main").empty());
  auto answers = headless->remote_answers("main");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_EQ(answers[0].text, "Command plugin:store|get not allowed by ACL");
  EXPECT_EQ(answers[1].text, "Command vantor_desktop_platform not allowed by ACL");
  EXPECT_FALSE(answers[2].ok);
}

TEST_F(AppRunTest, RunOnMainThreadSyncRunsInlineOrWaitsForTheLoop) {
  std::thread::id loop_thread;
  std::future<int> from_worker;
  app->set_setup_hook([&](App& running) {
    loop_thread = std::this_thread::get_id();
    EXPECT_EQ(running.run_on_main_thread_sync([] { return 1; }), 1);  // inline: no deadlock
    from_worker = std::async(std::launch::async, [&running, &loop_thread] {
      int value = running.run_on_main_thread_sync([&loop_thread] {
        EXPECT_EQ(std::this_thread::get_id(), loop_thread);
        return 42;
      });
      running.exit(0);
      return value;
    });
    return Status{};
  });
  app->run({window("main")});
  EXPECT_EQ(from_worker.get(), 42);
}

TEST_F(AppRunTest, RunOnMainThreadSyncAfterTheLoopEndedDoesNotHang) {
  app->set_setup_hook([](App& running) {
    running.exit(0);
    return Status{};
  });
  app->run({window("main")});
  auto waited = std::async(std::launch::async, [this] { return app->run_on_main_thread_sync([] { return 1; }); });
  EXPECT_THROW(waited.get(), std::future_error);
}

TEST_F(AppRunTest, AsyncAnswersFromTheRuntimeReachThePage) {
  app->set_invoke_handler([](InvokeCall& call) {
    App* running = call.app;
    running->runtime().spawn([call = std::move(call)]() mutable -> runtime::Task<void> {
      call.responder.resolve_json_text("17");
      call.app->run_on_main_thread([app = call.app] { app->exit(0); });
      co_return;
    });
    return true;
  });
  app->set_setup_hook([this](App&) {
    headless->post_page_message("main", R"({"id":1,"cmd":"vantor_async","args":{}})");
    return Status{};
  });
  app->run({window("main")});
  EXPECT_EQ(headless->evaluated_scripts("main"),
            std::vector<std::string>{"window.__QUORVEX_IPC__&&window.__QUORVEX_IPC__.settle(1,true,17);"});
}

// A state may hold a strand on the blocking pool or a timer on the workers: destroying either reaches into
// its context's services, so the states end while the runtime's contexts still exist.
TEST(AppEnd, ManagedStatesEndBeforeTheRuntimesContexts) {
  using ContextOf = std::function<boost::asio::execution_context&(runtime::Runtime&)>;
  const std::vector<std::pair<const char*, ContextOf>> contexts = {
      {"the blocking pool", [](runtime::Runtime& runtime) -> boost::asio::execution_context& {
         return runtime.serial_executor().get_inner_executor().query(boost::asio::execution::context);
       }},
      {"the workers' context", [](runtime::Runtime& runtime) -> boost::asio::execution_context& {
         return boost::asio::query(runtime.executor(), boost::asio::execution::context);
       }},
  };
  for (const auto& [name, context_of] : contexts) {
    SCOPED_TRACE(name);
    for (const bool ran : {false, true}) {
      SCOPED_TRACE(ran ? "after a run" : "never run");
      auto app = std::make_unique<App>(platform::make_headless_backend(),
                                       AppIdentity{"Quorvex", "dev.quorvex.tests", "0.0.0"}, runtime::RuntimeOptions{1, 1});
      auto context_ended = std::make_shared<bool>(false);
      boost::asio::use_service<ContextEnd>(context_of(app->runtime())).ended = context_ended;
      auto context_gone_first = std::make_shared<bool>(true);
      ASSERT_TRUE(app->state().manage(std::make_shared<ContextUser>(ContextUser{context_ended, context_gone_first})));
      if (ran) {
        app->set_setup_hook([](App& running) {
          running.exit(0);
          return Status{};
        });
        WindowConfig main_window;
        main_window.label = "main";
        app->run({main_window});
      }
      app.reset();
      EXPECT_TRUE(*context_ended);
      EXPECT_FALSE(*context_gone_first);
    }
  }
}

TEST_F(AppRunTest, MenuClicksReachTheMenuHandler) {
  std::vector<std::string> clicked;
  app->set_menu_handler([&](App& running, const std::string& id) {
    clicked.push_back(id);
    running.exit(0);
  });
  app->set_setup_hook([this](App&) {
    headless->click_menu("open_folder");
    return Status{};
  });
  app->run({window("main")});
  EXPECT_EQ(clicked, std::vector<std::string>{"open_folder"});
}

using AppRunDeathTest = AppRunTest;

TEST_F(AppRunDeathTest, ASetupHookErrorIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        app->set_setup_hook([](App&) { return Status(Err("no peer port")); });
        app->run({window("main")});
      },
      "fatal: error while running setup hook: no peer port");
}

}  // namespace
}  // namespace quorvex::shell
