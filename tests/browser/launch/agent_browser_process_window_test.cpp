// The windowed agent browser on an X display of the test's own: its first page is its only tab, and
// its window opens beside the application's window instead of over it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "browser/actions/agent_browser_fixture.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_process.h"
#include "testing/env_guard.h"
#include "testing/virtual_display.h"

namespace quorvex::browser {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

class WindowedAgentBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::test_chromium_installed()) GTEST_SKIP() << "no " << testing::kTestChromium;
    auto display = quorvex::testing::VirtualDisplay::start(kScreenWidth, kScreenHeight);
    if (!display) GTEST_SKIP() << display.error();
    display_ = std::move(display).value();
    env_.set("DISPLAY", display_->name());
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    server_.route("GET", "/page", [](const quorvex::testing::RecordedRequest&,
                                     quorvex::testing::HttpResponseWriter& out) {
      out.respond(200, "<!doctype html><title>Beside</title><p>A page in a window</p>", "text/html; charset=utf-8");
    });
  }
  void TearDown() override {
    server_.stop();
    browser_.reset();
    display_.reset();
  }

  void start_browser(std::optional<AppWindowPlace> app) {
    AgentBrowserSettings settings = testing::headless_settings(data_.path());
    settings.headless = false;
    settings.app_window_place = [app] { return app; };
    browser_ = std::make_unique<AgentBrowser>(runtime_, std::move(settings));
  }

  BrowserActionOutcome inspect(const std::string& chat) {
    BrowserActionRequest request;
    request.action = "inspect_page";
    request.url = server_.url("/page");
    request.chat_key = chat;
    return runtime::testing::run_task<BrowserActionOutcome>(runtime_, [&]() -> runtime::Task<BrowserActionOutcome> {
      co_return co_await browser_tool_dispatch(*browser_, request, runtime::CancellationToken());
    }, 120s);
  }

  Json browser_request(const std::string& method, Json params = Json::object()) {
    auto running = running_agent_browser(browser_->process());
    EXPECT_TRUE(running.has_value());
    if (!running) return Json::object();
    auto answer = runtime::testing::run_task<Result<Json>>(runtime_, [&]() -> runtime::Task<Result<Json>> {
      co_return co_await cdp_browser_request(*running, method, std::move(params), runtime::CancellationToken());
    }, 30s);
    EXPECT_TRUE(answer.ok()) << method << ": " << answer.error();
    return answer.ok() ? *answer : Json::object();
  }

  std::vector<std::string> page_targets() {
    std::vector<std::string> pages;
    Json targets = browser_request("Target.getTargets");
    if (const Json* infos = array_member(targets, "targetInfos")) {
      for (const Json& info : *infos) {
        if (string_member(info, "type") == "page") pages.push_back(string_member(info, "targetId"));
      }
    }
    return pages;
  }

  ScreenRect window_of(const std::string& target_id) {
    Json window = browser_request("Browser.getWindowForTarget", Json{{"targetId", target_id}});
    const Json* bounds = find_member(window, "bounds");
    if (bounds == nullptr) return {};
    auto number = [&](const char* key) {
      const Json* value = find_member(*bounds, key);
      return value != nullptr && value->is_number_integer() ? value->get<int>() : -1;
    };
    return ScreenRect{number("left"), number("top"), number("width"), number("height")};
  }

  quorvex::testing::TempDir data_;
  std::unique_ptr<quorvex::testing::VirtualDisplay> display_;
  quorvex::testing::EnvGuard env_;
  runtime::Runtime runtime_;
  std::unique_ptr<AgentBrowser> browser_;
  quorvex::testing::LocalHttpServer server_;
};

TEST_F(WindowedAgentBrowserTest, TheFirstPageIsTheOnlyTabInAWindowBesideTheApp) {
  const ScreenRect screen{0, 0, kScreenWidth, kScreenHeight};
  const struct {
    const char* what;
    ScreenRect app;
  } cases[] = {
      {"the app on the left", {0, 0, 1100, 1000}},
      {"the app on the right", {700, 40, 1220, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_browser(AppWindowPlace{c.app, screen});
    BrowserActionOutcome opened = inspect("chat-1");
    ASSERT_TRUE(opened.ok) << opened.summary;
    const auto working = browser_->chats().working_tab("chat-1");
    ASSERT_TRUE(working.has_value());
    EXPECT_EQ(page_targets(), std::vector<std::string>{*working}) << "no start-up tab beside the working tab";
    const ScreenRect window = window_of(*working);
    EXPECT_GT(window.width, 0);
    EXPECT_FALSE(overlaps(window, c.app)) << "the browser's window at " << window.left << "," << window.top << " "
                                          << window.width << "x" << window.height << " covers the app's";
    browser_.reset();
  }
}

TEST_F(WindowedAgentBrowserTest, WithoutTheAppsPlaceTheBrowserStillOpensOneTab) {
  start_browser(std::nullopt);
  BrowserActionOutcome opened = inspect("chat-1");
  ASSERT_TRUE(opened.ok) << opened.summary;
  const auto working = browser_->chats().working_tab("chat-1");
  ASSERT_TRUE(working.has_value());
  EXPECT_EQ(page_targets(), std::vector<std::string>{*working});
}

}  // namespace
}  // namespace quorvex::browser
