#include "agent/side_calls/render_check.h"

#include <algorithm>
#include <utility>

#include "browser/agent_browser.h"
#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/cdp/page_text.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/page/browser_urls.h"
#include "support/text.h"
#include "agent/side_calls/automatic_verification.h"
#include "agent/side_calls/verification_output.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

namespace quorvex::gates {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kRenderCheckNote = "render_check";
constexpr milliseconds kEventSlice{200};
constexpr milliseconds kQuietWindow{250};
constexpr milliseconds kSettleLimit{1500};
constexpr std::size_t kPageTextChars = 800;
constexpr std::string_view kNoAgentBrowser = "The agent browser is not available.";

milliseconds load_budget() { return std::max(kRenderCheckTimeout - milliseconds(1500), milliseconds(1000)); }

milliseconds until(Clock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

bool starts_http(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

// Waits for the load event until the budget runs out, then lets the page settle: until no new
// console entry came for the quiet window, at most the settle limit.
runtime::Task<void> wait_load_and_settle(browser::CdpPageConnection& page) {
  const Clock::time_point deadline = Clock::now() + load_budget();
  while (!page.loaded && Clock::now() < deadline && !page.cancel().is_cancelled()) {
    co_await browser::pump_page_events(page, std::min(until(deadline), kEventSlice));
  }
  if (!page.loaded && !page.cancel().is_cancelled()) {
    auto state = browser::cdp_request(page, "Runtime.evaluate",
                                      Json{{"expression", "document.readyState"}, {"returnByValue", true}});
    (void)co_await std::move(state);
  }
  const Clock::time_point hard_limit = Clock::now() + kSettleLimit;
  Clock::time_point last_activity = Clock::now();
  while (!page.cancel().is_cancelled()) {
    const Clock::time_point now = Clock::now();
    if (now >= hard_limit || now - last_activity >= kQuietWindow) break;
    const std::size_t seen = page.console.size();
    const Clock::time_point read_until = std::min(hard_limit, last_activity + kQuietWindow);
    co_await browser::pump_page_events(page, std::clamp(until(read_until), milliseconds(1), kEventSlice));
    if (page.console.size() > seen) last_activity = Clock::now();
  }
}

// Stops the preview session the check started (its outcome does not matter).
runtime::Task<void> stop_started_preview(runtime::Runtime& runtime, const tools::TerminalTarget& terminal,
                                         const std::optional<std::string>& session, const std::string& chat) {
  if (!session || !terminal.host) co_return;
  auto stop = [host = terminal.host, id = *session, chat] {
    (void)host->stop_terminal_session(id, std::string_view(chat));
  };
  co_await runtime.run_blocking_to_end(std::move(stop));
}

}  // namespace

runtime::Task<std::optional<RenderVerdict>> check_page_render(std::shared_ptr<browser::AgentBrowser> agent_browser,
                                                              std::string address,
                                                              std::optional<std::filesystem::path> home,
                                                              runtime::CancellationToken cancel) {
  const Clock::time_point started = Clock::now();
  RenderVerdict verdict;
  auto ended = [&](std::string phase, std::string detail) -> std::optional<RenderVerdict> {
    if (cancel.is_cancelled()) return std::nullopt;
    verdict.load_phase = std::move(phase);
    verdict.detail = std::move(detail);
    verdict.duration_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<milliseconds>(Clock::now() - started).count());
    return verdict;
  };

  Result<std::string> url = browser::normalize_browser_url(address, home);
  if (!url.ok()) {
    verdict.url = trimmed(address);
    co_return ended("invalid_url", std::string(kInvalidPreviewUrl));
  }
  verdict.url = *url;
  if (!agent_browser) co_return ended("browser_unavailable", std::string(kNoAgentBrowser));
  browser::AgentBrowserProcess& process = agent_browser->process();

  auto preparing = browser::prepare_agent_browser_profile(process);
  Result<browser::AgentBrowserKind> kind = co_await std::move(preparing);
  if (!kind.ok()) co_return ended("browser_unavailable", kind.error());
  verdict.provider = std::string(browser::agent_browser_kind_id(*kind));

  auto launching = browser::launch_agent_browser(process, *kind, cancel);
  Result<browser::LaunchedBrowser> launched = co_await std::move(launching);
  if (!launched.ok()) co_return ended("browser_unavailable", launched.error());

  auto opening = browser::cdp_open_target(*launched, "about:blank", cancel);
  Result<std::unique_ptr<browser::CdpPageConnection>> opened = co_await std::move(opening);
  if (!opened.ok()) co_return ended("cdp_error", opened.error());
  browser::CdpPageConnection& page = **opened;

  page.capture = true;
  page.console.clear();
  auto runtime_on = browser::cdp_request(page, "Runtime.enable");
  (void)co_await std::move(runtime_on);
  // The blank tab's own load may have been seen already; only the preview's load counts.
  page.loaded = false;

  auto navigating = browser::cdp_request(page, "Page.navigate", Json{{"url", *url}});
  Result<Json> navigated = co_await std::move(navigating);
  std::optional<std::string> failed;
  if (!navigated.ok()) {
    failed = navigated.error();
  } else if (const Json* text = find_member(*navigated, "errorText");
             text && text->is_string() && !is_blank(text->get_ref<const std::string&>())) {
    // The browser could not reach the address at all (refused, unknown host): its own error page
    // would load without a console error and pass.
    failed = "Navigation failed: " + text->get<std::string>();
  }
  if (failed) {
    auto closing = browser::close_page(page);
    co_await std::move(closing);
    co_return ended("cdp_error", *failed);
  }

  co_await wait_load_and_settle(page);

  auto reading = browser::evaluate_page_text(page, kPageTextChars);
  Result<browser::PageTextRead> read = co_await std::move(reading);
  if (read.ok()) {
    verdict.title = read->title;
    if (!read->url.empty()) verdict.url = read->url;
  }
  verdict.console = std::exchange(page.console, {});
  auto closing = browser::close_page(page);
  co_await std::move(closing);

  if (verdict.console.empty()) {
    verdict.passed = true;
    co_return ended("ready", "");
  }
  const std::string detail = render_console_detail(verdict.console);
  co_return ended("exception", detail);
}

runtime::Task<std::optional<RenderCheckReceipt>> run_render_verification(const tools::AgentToolHost& host,
                                                                         RenderCheckRun run) {
  auto detect = [root = run.root, changed = run.changed] { return tools::detect_preview_command(root, changed); };
  std::optional<tools::ProjectCheckCommand> preview = co_await host.runtime.run_blocking(std::move(detect));
  if (!preview || run.cancel.is_cancelled()) co_return std::nullopt;
  emit_verification_note(run.notes, run.thread_id, kRenderCheckNote, "running");

  std::optional<std::string> started_session;
  std::string address = tools::running_terminal_url(run.round_results);
  if (address.empty()) {
    auto running = run_check_command(host.runtime, run.terminal, preview->command, preview->folder,
                                     kPreviewRunTimeoutMs, /*long_running=*/true, run.cancel);
    Result<tools::TerminalEvent> served = co_await std::move(running);
    if (!served.ok()) {
      emit_verification_note(run.notes, run.thread_id, kRenderCheckNote, "error");
      if (served.error() == tools::kTerminalRunStopped || run.cancel.is_cancelled()) co_return std::nullopt;
      co_return short_render_check_receipt(*preview, "spawn_failed", tools::output_tail(served.error()));
    }
    if (!served->session_id.empty()) started_session = served->session_id;
    const auto published = std::find_if(served->detected_urls.begin(), served->detected_urls.end(),
                                        [](const std::string& url) { return starts_http(url); });
    if (published == served->detected_urls.end()) {
      emit_verification_note(run.notes, run.thread_id, kRenderCheckNote, "error");
      co_await stop_started_preview(host.runtime, run.terminal, started_session, run.thread_id);
      if (run.cancel.is_cancelled()) co_return std::nullopt;
      co_return short_render_check_receipt(*preview, served->status,
                                           unpublished_preview_detail(served->status, served->reason));
    }
    address = *published;
  }

  std::optional<std::filesystem::path> home;
  if (!host.paths.home.empty()) home = host.paths.home;
  auto checking = check_page_render(host.browser, address, home, run.cancel);
  std::optional<RenderVerdict> verdict = co_await std::move(checking);
  const bool passed = verdict && verdict->passed;
  emit_verification_note(run.notes, run.thread_id, kRenderCheckNote, passed ? "done" : "error");
  co_await stop_started_preview(host.runtime, run.terminal, started_session, run.thread_id);
  if (!verdict) co_return std::nullopt;
  co_return render_check_receipt(*preview, *verdict);
}

}  // namespace quorvex::gates
