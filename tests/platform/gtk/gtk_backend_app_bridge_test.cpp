// The shell on the real window backend: a page invokes a command through
// window.__QUORVEX__ and hears an event the core emits.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/gtk_test_support.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "support/json.h"

namespace quorvex::platform::gtk {
namespace {

using namespace quorvex::platform::gtk::testing;

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="UTF-8"><title>bridge</title></head><body>
<script type="module">
const core = window.__QUORVEX__;
let answer, event;
function report() {
  if (answer === undefined || event === undefined) return;
  core.core.invoke('test_report', { answer, event, label: core.metadata.currentWindow.label });
}
await core.event.listen('test://ping', (e) => { event = e.payload; report(); });
answer = await core.core.invoke('test_echo', { x: 1 });
report();
</script></body></html>)HTML";

TEST(AppOnGtkBackend, PageInvokesACommandAndHearsAnEvent) {
  auto pages = std::make_shared<TestPages>();
  pages->add_html("/index.html", kPage);
  shell::AppIdentity identity;
  identity.identifier = "dev.quorvex.gtk-test";
  identity.version = "0.0.0";
  shell::App app(make_gtk_backend(TestPages::lookup(pages)), identity, runtime::RuntimeOptions{2, 2});

  Json echo_args;
  Json report;
  std::string echo_window;
  app.set_invoke_handler([&](shell::InvokeCall& call) {
    if (call.command == "test_echo") {
      echo_args = std::get<Json>(call.args);
      echo_window = call.window_label;
      call.responder.resolve_json_text(R"({"echoed":)" + echo_args.dump() + "}");
      EXPECT_TRUE(app.emit("test://ping", Json{{"n", 7}}).ok());
      return true;
    }
    if (call.command == "test_report") {
      report = std::get<Json>(call.args);
      call.responder.resolve_json_text("null");
      app.exit(0);
      return true;
    }
    return false;
  });

  shell::WindowConfig window;
  window.label = "main";
  window.width = 640;
  window.height = 480;
  window.min_width = 320;
  window.min_height = 240;
  LoopBound bound(kLoopBoundSeconds, [&app] { app.exit(124); });
  const int code = app.run({window});
  EXPECT_FALSE(bound.expired()) << "the page never reported";

  EXPECT_EQ(code, 0);
  EXPECT_EQ(echo_window, "main");
  EXPECT_EQ(echo_args, Json({{"x", 1}}));
  EXPECT_EQ(report, Json({{"answer", {{"echoed", {{"x", 1}}}}}, {"event", {{"n", 7}}}, {"label", "main"}}));
}

}  // namespace
}  // namespace quorvex::platform::gtk
