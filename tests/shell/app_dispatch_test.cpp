#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::shell {
namespace {

class EchoPlugin : public Plugin {
 public:
  explicit EchoPlugin(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  void invoke(std::string_view command, InvokeCall& call) override {
    if (command != "get") {
      call.responder.reject_message("Command plugin:" + name_ + "|" + std::string(command) + " not found");
      return;
    }
    seen_labels.push_back(call.window_label);
    call.responder.resolve_json_text(std::get<Json>(call.args).dump());
  }
  std::vector<std::string> seen_labels;

 private:
  std::string name_;
};

class AppDispatchTest : public ::testing::Test {
 protected:
  AppDispatchTest() {
    auto backend = platform::make_headless_backend();
    headless = backend.get();
    headless->set_event_sink([this](const shell::EventMessage& event) { events.push_back(event); });
    app = std::make_unique<App>(std::move(backend), AppIdentity{"Quorvex", "dev.quorvex.tests", "0.0.0"},
                                runtime::RuntimeOptions{1, 1});
  }

  // Dispatches a call from the page of a window and returns its answer (nullopt: not answered yet).
  std::optional<Answer> call(const std::string& command, Json args = Json::object(), const char* label = "main",
                             permissions::CallContext context = permissions::CallContext::Local) {
    auto answer = std::make_shared<std::optional<Answer>>();
    InvokeCall invoke;
    invoke.command = command;
    invoke.args = std::move(args);
    invoke.window_label = label;
    invoke.context = context;
    invoke.responder = Responder([answer](Answer a) { *answer = std::move(a); });
    app->dispatch(std::move(invoke));
    return *answer;
  }

  static std::string error_of(const std::optional<Answer>& answer) {
    if (!answer || answer->ok) return "<no failure>";
    return Json::parse(answer->json_text).get<std::string>();
  }

  platform::HeadlessBackend* headless = nullptr;
  std::unique_ptr<App> app;
  std::vector<shell::EventMessage> events;
};

TEST_F(AppDispatchTest, OwnCommandsGoToTheInvokeHandler) {
  std::vector<std::string> handled;
  app->set_invoke_handler([&](InvokeCall& call) {
    if (call.command != "vantor_desktop_platform") return false;
    EXPECT_EQ(call.app, app.get());
    EXPECT_EQ(call.window_label, "main");
    handled.push_back(call.command);
    call.responder.resolve_json_text(R"("linux")");
    return true;
  });
  auto answer = call("vantor_desktop_platform");
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->json_text, R"("linux")");
  EXPECT_EQ(error_of(call("vantor_nope_nope")), "Command vantor_nope_nope not found");
  EXPECT_EQ(handled, std::vector<std::string>{"vantor_desktop_platform"});
}

TEST_F(AppDispatchTest, WithoutAHandlerEveryOwnCommandIsNotFound) {
  EXPECT_EQ(error_of(call("vantor_read_file")), "Command vantor_read_file not found");
}

TEST_F(AppDispatchTest, AHandlerThatKeepsTheCallAnswersLater) {
  std::optional<InvokeCall> kept;
  app->set_invoke_handler([&](InvokeCall& call) {
    kept.emplace(std::move(call));
    return true;
  });
  EXPECT_FALSE(call("vantor_later").has_value());
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->responder.answered());
  kept->responder.resolve_json_text("null");
  EXPECT_TRUE(kept->responder.answered());
}

TEST_F(AppDispatchTest, AThrowingHandlerStillAnswersItsCall) {
  app->set_invoke_handler([](InvokeCall&) -> bool { throw std::runtime_error("broken handler"); });
  EXPECT_EQ(error_of(call("vantor_any")), "broken handler");
}

TEST_F(AppDispatchTest, PluginCommandsRouteByPluginName) {
  auto plugin = std::make_unique<EchoPlugin>("store");
  EchoPlugin* store = plugin.get();
  app->add_plugin(std::move(plugin));
  bool handler_called = false;
  app->set_invoke_handler([&](InvokeCall&) { return handler_called = true; });

  auto answer = call("plugin:store|get", Json{{"k", 1}});
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(Json::parse(answer->json_text), (Json{{"k", 1}}));
  EXPECT_EQ(store->seen_labels, std::vector<std::string>{"main"});
  EXPECT_FALSE(handler_called);

  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      // Granted, but nobody takes them.
      {"plugin:store|load", "Command plugin:store|load not found"},
      {"plugin:updater|check", "Command plugin:updater|check not found"},
      {"plugin:event|listen", "Command plugin:event|listen not found"},
      // Not granted: refused before any plugin sees them.
      {"plugin:store|nope", "Command plugin:store|nope not allowed by ACL"},
      {"plugin:nobody|echo", "Command plugin:nobody|echo not allowed by ACL"},
      {"plugin:store", "Command plugin:store not allowed by ACL"},
      {"plugin:|echo", "Command plugin:|echo not allowed by ACL"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(call(c.command)), c.error) << c.command;
  EXPECT_FALSE(handler_called);
}

TEST_F(AppDispatchTest, PluginCommandsAreGrantedToTheApplicationsWindowsOnly) {
  auto plugin = std::make_unique<EchoPlugin>("store");
  EchoPlugin* store = plugin.get();
  app->add_plugin(std::move(plugin));
  std::vector<std::string> own;
  app->set_invoke_handler([&](InvokeCall& call) {
    own.push_back(call.window_label);
    call.responder.resolve_json_text("null");
    return true;
  });
  const auto remote = permissions::CallContext::Remote;
  EXPECT_TRUE(call("plugin:store|get", Json::object(), "workspace-7").value().ok);
  EXPECT_EQ(error_of(call("plugin:store|get", Json::object(), "settings")),
            "Command plugin:store|get not allowed by ACL");
  EXPECT_EQ(error_of(call("plugin:store|get", Json::object(), "main", remote)),
            "Command plugin:store|get not allowed by ACL");
  EXPECT_EQ(store->seen_labels, std::vector<std::string>{"workspace-7"});
  // The program's own commands are every window's, but never a frame's.
  EXPECT_TRUE(call("vantor_desktop_platform", Json::object(), "settings").value().ok);
  EXPECT_EQ(error_of(call("vantor_desktop_platform", Json::object(), "main", remote)),
            "Command vantor_desktop_platform not allowed by ACL");
  EXPECT_EQ(own, std::vector<std::string>{"settings"});
}

TEST_F(AppDispatchTest, APluginNameIsRegisteredOnce) {
  app->add_plugin(std::make_unique<EchoPlugin>("store"));
  app->add_plugin(std::make_unique<EchoPlugin>("store"));
  EXPECT_TRUE(call("plugin:store|get").value().ok);
}

TEST_F(AppDispatchTest, TheEventModuleEmitsThroughTheCore) {
  auto emitted = call("plugin:event|emit", Json{{"event", "vantor://ping"}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(emitted && emitted->ok);
  EXPECT_EQ(emitted->json_text, "null");
  auto addressed = call("plugin:event|emit_to", Json{{"target", "workspace-1"}, {"event", "e"}});
  ASSERT_TRUE(addressed && addressed->ok);

  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "vantor://ping");
  EXPECT_EQ(events[0].target, "");
  EXPECT_EQ(events[0].payload, (Json{{"n", 1}}));
  EXPECT_EQ(events[1].target, "workspace-1");
  EXPECT_TRUE(events[1].payload.is_null());

  EXPECT_EQ(error_of(call("plugin:event|emit", Json{{"payload", 1}})),
            "invalid args `event` for command `emit`: expected a non-empty string");
  EXPECT_EQ(error_of(call("plugin:event|emit_to", Json{{"event", "e"}, {"target", 3}})),
            "invalid args `target` for command `emit_to`: expected a non-empty string");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(AppDispatchTest, TheAppModuleTellsTheRunningVersion) {
  app = std::make_unique<App>(platform::make_headless_backend(), AppIdentity{"Quorvex", "dev.quorvex.tests", "0.4.79"},
                              runtime::RuntimeOptions{1, 1});
  auto version = call("plugin:app|version");
  ASSERT_TRUE(version && version->ok);
  EXPECT_EQ(Json::parse(version->json_text), "0.4.79");
  EXPECT_EQ(error_of(call("plugin:app|name")), "Command plugin:app|name not found");
}

TEST_F(AppDispatchTest, EmitRefusesPayloadsThatCannotBeWritten) {
  EXPECT_TRUE(app->emit("ok", Json{{"a", "b"}}).ok());
  auto refused = app->emit_to("main", "bad", Json(std::string("\xC3")));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("UTF-8"), std::string::npos);
  EXPECT_FALSE(app->emit("", nullptr).ok());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "ok");
}

TEST_F(AppDispatchTest, EmitRefusesABadTextAnywhereInThePayloadWithTheWritersMessage) {
  const Json nested_bad = Json{{"outer", Json::array({1, Json{{"inner", std::string("ok \xE2\x82")}}})}};
  const Json bad_key = Json{{std::string("k\xFF"), 1}};
  const Json overlong = Json::array({std::string("\xC0\xAF")});
  const Json surrogate = Json{{"a", std::string("\xED\xA0\x80")}};
  const Json beyond = Json{{"a", std::string("\xF4\x90\x80\x80")}};
  for (const Json& payload : {nested_bad, bad_key, overlong, surrogate, beyond}) {
    auto refused = app->emit_to("main", "bad", payload);
    ASSERT_FALSE(refused.ok()) << payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(refused.error(), to_json_text(payload).error());
  }
  const Json fine = Json{{"text", "caf\u00e9 \u20ac \U0001F600"},
                         {"list", Json::array({"\u00fc", nullptr, 1.5, Json::object()})},
                         {"\u00e9", true}};
  EXPECT_TRUE(app->emit("fine", fine).ok());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "fine");
  EXPECT_EQ(events[0].payload, fine);
}

// Each event reaches the backend with its payload's text as the dump writes it, a large one and a small one
// after it too, and an event emitted from within another's delivery keeps the outer text intact.
TEST_F(AppDispatchTest, EachEventGoesWithItsPayloadsTextAnEventWithinAnotherToo) {
  struct Seen {
    std::string event;
    std::string text;       // as the backend was given it
    std::string text_after;  // the same text once the delivery ends
  };
  std::vector<Seen> seen;
  headless->set_event_sink([&](const shell::EventView& event) {
    ASSERT_NE(event.payload_text, nullptr) << event.event;
    seen.push_back({event.event, *event.payload_text, {}});
    const std::size_t at = seen.size() - 1;
    if (event.event == "outer") EXPECT_TRUE(app->emit_to("main", "inner", Json{{"n", 2}, {"t", "caf\u00e9"}}).ok());
    seen[at].text_after = *event.payload_text;
  });
  const Json large = Json{{"text", std::string(3 << 20, 'x')}, {"list", Json::array({1, "\u20ac"})}};
  const Json small = Json::array({nullptr, 1.5, "a\nb"});
  const Json outer = Json{{"n", 1}, {"keys", {{"\u00e9", true}}}};
  ASSERT_TRUE(app->emit("large", large).ok());
  ASSERT_TRUE(app->emit("small", small).ok());
  ASSERT_TRUE(app->emit_to("main", "outer", outer).ok());
  const std::vector<std::pair<std::string, Json>> expected = {
      {"large", large}, {"small", small}, {"outer", outer}, {"inner", Json{{"n", 2}, {"t", "caf\u00e9"}}}};
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string dump = expected[i].second.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(seen[i].event, expected[i].first);
    EXPECT_EQ(seen[i].text, dump) << seen[i].event;
    EXPECT_EQ(seen[i].text_after, dump) << seen[i].event;
  }
}

// A broken sequence or a well-formed one at any place of a long ASCII run: refused and let through as
// the writer would.
TEST_F(AppDispatchTest, EmitFindsABadTextAnywhereInALongRun) {
  const std::string run = "abcdefghijklmnopqrstuvwx";
  std::size_t sent = 0;
  for (std::size_t at = 0; at <= run.size(); ++at) {
    std::string bad = run;
    bad.insert(at, "\xE2\x82");
    auto refused = app->emit_to("main", "bad", Json{{"text", bad}});
    ASSERT_FALSE(refused.ok()) << at;
    EXPECT_EQ(refused.error(), to_json_text(Json{{"text", bad}}).error()) << at;
    std::string good = run;
    good.insert(at, "\xE2\x82\xAC");
    EXPECT_TRUE(app->emit("good", Json{{good, good}}).ok()) << at;
    ++sent;
  }
  EXPECT_EQ(events.size(), sent);
}

// The backend is lent the emitter's own payload for the delivery, not a copy of it; a sink that
// keeps events keeps its own copy.
TEST_F(AppDispatchTest, TheBackendIsLentTheEmittersOwnPayload) {
  const Json* lent = nullptr;
  std::string target;
  headless->set_event_sink([&](const shell::EventView& event) {
    lent = &event.payload;
    target = event.target;
    events.push_back(event);
  });
  const Json payload = Json{{"wakes", Json::array({Json{{"messages", Json::array({"a", "b"})}}})}};
  for (const std::string label : {"", "workspace-2"}) {
    lent = nullptr;
    ASSERT_TRUE(app->emit_to(label, "big", payload).ok());
    EXPECT_EQ(lent, &payload) << label;
    EXPECT_EQ(target, label);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload, payload);
  EXPECT_EQ(events[1].target, "workspace-2");
}

TEST_F(AppDispatchTest, PageScriptsPutTheBridgeFirstThenEachPlugin) {
  class ScriptPlugin : public EchoPlugin {
   public:
    ScriptPlugin(std::string name, std::string script) : EchoPlugin(std::move(name)), script_(std::move(script)) {}
    std::string page_script() const override { return script_; }
    std::string script_;
  };
  app->add_plugin(std::make_unique<ScriptPlugin>("deep-link", "/*deep-link script*/"));
  app->add_plugin(std::make_unique<ScriptPlugin>("process", ""));
  app->add_plugin(std::make_unique<ScriptPlugin>("store", "/*store script*/"));
  std::string scripts = app->page_scripts_for("workspace-3");
  auto bridge = scripts.find("__QUORVEX_TRANSPORT__");
  auto label = scripts.find(R"(("workspace-3", {)");
  auto deep_link = scripts.find("/*deep-link script*/");
  auto store = scripts.find("/*store script*/");
  ASSERT_NE(bridge, std::string::npos);
  ASSERT_NE(label, std::string::npos);
  ASSERT_NE(deep_link, std::string::npos);
  ASSERT_NE(store, std::string::npos);
  EXPECT_LT(bridge, deep_link);
  EXPECT_LT(deep_link, store);
  EXPECT_NE(app->page_scripts().find(R"(("", {)"), std::string::npos);
}

// The folder the start-up found (data_dirs_test covers how) joined with the identifier.
TEST(AppDataDir, IsTheIdentifierInTheGivenDataHome) {
  App app(platform::make_headless_backend(), AppIdentity{"Quorvex", "dev.quorvex.tests", "0", "/xdg/data"},
          runtime::RuntimeOptions{1, 1});
  auto dir = app.app_data_dir();
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir->string(), "/xdg/data/dev.quorvex.tests");

  App unknown(platform::make_headless_backend(), AppIdentity{"Quorvex", "dev.quorvex.tests", "0", ""},
              runtime::RuntimeOptions{1, 1});
  EXPECT_EQ(unknown.app_data_dir().error(),
            "the application data folder is unknown: neither XDG_DATA_HOME nor HOME is set");
}

TEST(AppDataDir, AnIdentifierThatIsNotOneFolderNameIsRefused) {
  for (const char* identifier : {"", "..", "a/b"}) {
    App app(platform::make_headless_backend(), AppIdentity{"Quorvex", identifier, "0", "/xdg/data"},
            runtime::RuntimeOptions{1, 1});
    EXPECT_FALSE(app.app_data_dir().ok()) << identifier;
  }
}

}  // namespace
}  // namespace quorvex::shell
