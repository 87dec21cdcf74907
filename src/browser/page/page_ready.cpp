#include "browser/page/page_ready.h"

#include <string>

#include "runtime/timer.h"

namespace quorvex::browser {
namespace {

// A failure after which asking again cannot help: the session is gone or the action was stopped.
bool ends_the_wait(const std::string& error) {
  return error == kBrowserActionStopped || error == "CDP connection closed" || error.starts_with("CDP send failed") ||
         error.starts_with("CDP read failed") || error.starts_with("CDP timeout waiting for");
}

}  // namespace

runtime::Task<Result<PageReadiness>> wait_page_ready(CdpPageConnection& page, std::chrono::milliseconds deadline) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + deadline;
  while (Clock::now() < until) {
    if (page.cancel().is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
    co_await pump_page_events(page, std::chrono::milliseconds(120));
    Json params{{"expression", "document.readyState"}, {"returnByValue", true}};
    auto state = co_await cdp_request(page, "Runtime.evaluate", std::move(params));
    if (!state && ends_the_wait(state.error())) co_return Err(state);
    if (state) {
      const Json* result = find_member(*state, "result");
      const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
      if (value != nullptr && value->is_string() && *value == "complete") {
        co_await pump_page_events(page, std::chrono::milliseconds(350));
        co_return PageReadiness::kReady;
      }
    }
    auto sleep = runtime::sleep_for(std::chrono::milliseconds(150));
    if (!co_await runtime::until_cancelled(page.cancel(), std::move(sleep))) {
      co_return Err(std::string(kBrowserActionStopped));
    }
  }
  co_return PageReadiness::kStillLoading;
}

}  // namespace quorvex::browser
