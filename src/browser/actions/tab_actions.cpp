// Actions on the working tab as a whole: wait, screenshot, back and forward, a WebMCP tool call,
// status and release.
#include <algorithm>
#include <cmath>
#include <utility>

#include "browser/actions/browser_actions.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/core/agent_browser_kind.h"
#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/actions/browser_outcomes.h"
#include "browser/captures/capture_files.h"
#include "browser/page/browser_urls.h"
#include "browser/page/page_ready.h"
#include "browser/page/webmcp_page_scripts.h"
#include "runtime/timer.h"
#include "support/base64.h"
#include "support/float_text.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "support/time.h"

namespace quorvex::browser {
namespace {

constexpr double kMaxWaitSeconds = 60;
constexpr std::uint64_t kCaptureLifetimeMs = 48ULL * 60 * 60 * 1000;
constexpr std::size_t kMaxWebMcpResultChars = 4000;
// The window's copy of a capture: the viewport at most this wide, as a JPEG data URL whose data stays
// within kMaxCapturePreviewChars (a larger one is left out; the window then shows none).
constexpr double kPreviewWidth = 480;

// The capture of a small JPEG of what the tab shows, for the window (which may not read the
// captures folder), from the tab's Page.getLayoutMetrics; none when they name no viewport.
std::optional<CdpCall> preview_call(const Result<Json>& metrics) {
  if (!metrics) return std::nullopt;
  const Json* viewport = find_member(*metrics, "cssLayoutViewport");
  if (viewport == nullptr) viewport = find_member(*metrics, "layoutViewport");
  const Json* width = viewport != nullptr ? find_member(*viewport, "clientWidth") : nullptr;
  const Json* height = viewport != nullptr ? find_member(*viewport, "clientHeight") : nullptr;
  if (width == nullptr || height == nullptr || !width->is_number() || !height->is_number()) return std::nullopt;
  const double w = width->get<double>();
  const double h = height->get<double>();
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  const Json* left = find_member(*viewport, "pageX");
  const Json* top = find_member(*viewport, "pageY");
  Json clip{{"x", left != nullptr && left->is_number() ? *left : Json(0)},
            {"y", top != nullptr && top->is_number() ? *top : Json(0)},
            {"width", w},
            {"height", h},
            {"scale", std::min(1.0, kPreviewWidth / w)}};
  return CdpCall{"Page.captureScreenshot", Json{{"format", "jpeg"}, {"quality", 60}, {"clip", std::move(clip)}}};
}

// The preview as a data URL; empty when the tab could not give one within the bound.
std::string preview_of(const Result<Json>& shot) {
  if (!shot) return std::string();
  std::string data = string_member(*shot, "data");
  if (data.empty() || data.size() > kMaxCapturePreviewChars) return std::string();
  return "data:image/jpeg;base64," + data;
}

}  // namespace

BrowserActionTask wait_action(const BrowserActionRun& run) {
  double seconds = std::isfinite(run.request.seconds) ? std::clamp(run.request.seconds, 0.0, kMaxWaitSeconds) : 1.0;
  auto duration = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
  if (!co_await runtime::until_cancelled(run.cancel, runtime::sleep_for(duration))) {
    co_return run.failed(kBrowserActionStopped);
  }
  std::string summary = "Waited " + float_text(seconds) + " s";
  run.chats().record_step(run.chat(), summary);
  run.chats().clear_live_text(run.chat());
  co_return run.ok(summary);
}

BrowserActionTask screenshot_action(const BrowserActionRun& run) {
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  Json params{{"format", "jpeg"}, {"quality", 80}};
  if (run.request.full_page) {
    auto metrics = co_await cdp_request(*tab->page, "Page.getLayoutMetrics");
    if (!metrics) co_return run.failed(metrics.error());
    const Json* size = find_member(*metrics, "cssContentSize");
    if (size == nullptr) size = find_member(*metrics, "contentSize");
    const Json* width = size != nullptr ? find_member(*size, "width") : nullptr;
    const Json* height = size != nullptr ? find_member(*size, "height") : nullptr;
    if (width != nullptr && height != nullptr && width->is_number() && height->is_number()) {
      params["captureBeyondViewport"] = true;
      params["clip"] = Json{{"x", 0}, {"y", 0}, {"width", *width}, {"height", *height}, {"scale", 1}};
    }
  }
  // The capture of the viewport, the page's place and its layout in one wait; then the window's preview, whose bounds
  // come from that layout. The preview is captured apart: a capture of a scaled clip changes what the
  // tab draws while it is taken, which a capture beside it would show.
  // A capture of the whole page lays the page out anew while it is taken: what follows it waits for it.
  std::vector<Result<Json>> replies;
  if (run.request.full_page) {
    replies.push_back(co_await cdp_request(*tab->page, "Page.captureScreenshot", std::move(params)));
    if (replies[0]) {
      CdpCall place_call = page_place_call();
      replies.push_back(co_await cdp_request(*tab->page, std::move(place_call.method), std::move(place_call.params)));
      replies.push_back(co_await cdp_request(*tab->page, "Page.getLayoutMetrics"));
    }
  } else {
    std::vector<CdpCall> calls;
    calls.push_back(CdpCall{"Page.captureScreenshot", std::move(params)});
    calls.push_back(page_place_call());
    calls.push_back(CdpCall{"Page.getLayoutMetrics"});
    replies = co_await cdp_requests(*tab->page, std::move(calls));
  }
  Result<Json>& shot = replies[0];
  if (!shot) co_return run.failed(shot.error());
  auto bytes = base64_decode(string_member(*shot, "data"));
  if (!bytes.has_value() || bytes->empty()) co_return run.failed("The browser returned no screenshot.");
  auto place = page_place_of(std::move(replies[1]));
  std::string preview;
  if (auto preview_capture = preview_call(replies[2])) {
    preview = preview_of(
        co_await cdp_request(*tab->page, std::move(preview_capture->method), std::move(preview_capture->params)));
  }
  co_await let_go(*tab);

  AgentBrowserProcess& process = run.browser.process();
  std::int64_t now = now_epoch_millis();
  // The preview is kept beside the capture for the chat after a reload; without it the chat shows no
  // preview then, which fails nothing here.
  auto write = [&process, now, image = std::move(*bytes), &preview]() -> Result<std::filesystem::path> {
    auto folder = browser_captures_dir(process);
    if (!folder) return Err(folder);
    auto path = write_capture_file(*folder, now, image);
    if (path && !preview.empty()) (void)write_capture_preview(*path, preview);
    return path;
  };
  auto path = co_await run.browser.runtime().run_blocking(std::move(write));
  if (!path) co_return run.failed(path.error());

  std::error_code ignored;
  ScreenshotCapture capture;
  capture.path = path->string();
  capture.mime = "image/jpeg";
  capture.title = place ? place->title : "";
  capture.url = place ? place->url : "";
  capture.expires_at_ms = static_cast<std::uint64_t>(now) + kCaptureLifetimeMs;
  capture.bytes = std::filesystem::file_size(*path, ignored);
  capture.preview = std::move(preview);
  std::string summary = "Saved a screenshot of " + (capture.url.empty() ? std::string("the page") : capture.url) +
                        " (" + std::to_string(capture.bytes) + " bytes)";
  run.chats().record_step(run.chat(), "Took a screenshot of " + (capture.url.empty() ? "the page" : capture.url));
  co_return outcome_from_page_state(run.ok(summary), capture);
}

BrowserActionTask history_action(const BrowserActionRun& run, int direction) {
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  auto history = co_await cdp_request(*tab->page, "Page.getNavigationHistory");
  if (!history) co_return run.failed(history.error());
  const Json* entries = array_member(*history, "entries");
  const Json* current = find_member(*history, "currentIndex");
  std::int64_t index = current != nullptr && current->is_number_integer() ? current->get<std::int64_t>() : -1;
  std::int64_t wanted = index + direction;
  if (entries == nullptr || index < 0 || wanted < 0 || wanted >= static_cast<std::int64_t>(entries->size())) {
    co_return run.failed(direction < 0 ? "There is no earlier page in this tab." : "There is no later page in this tab.");
  }
  const Json& entry = (*entries)[static_cast<std::size_t>(wanted)];
  const Json* entry_id = find_member(entry, "id");
  if (entry_id == nullptr || !entry_id->is_number_integer()) co_return run.failed("The tab's history could not be read.");
  std::string entry_url = string_member(entry, "url");
  Json moved_params = Json::object();
  moved_params["entryId"] = *entry_id;
  auto moved = co_await cdp_request(*tab->page, "Page.navigateToHistoryEntry", std::move(moved_params));
  if (!moved) co_return run.failed(moved.error());
  // The history step commits a moment later: wait (briefly) until the tab shows the entry's page.
  for (int attempt = 0; attempt < 50; ++attempt) {
    auto place = co_await read_page_place(*tab->page);
    if (place && (place->url == entry_url || same_browser_page(entry_url, place->url))) break;
    co_await pump_page_events(*tab->page, std::chrono::milliseconds(100));
    if (run.cancel.is_cancelled()) co_return run.failed(kBrowserActionStopped);
  }
  auto changed = co_await after_page_change(run, *tab);
  if (!changed) co_return run.failed(changed.error());
  auto place = co_await read_page_place(*tab->page);
  co_await let_go(*tab);
  std::string shown = place ? place->url : entry_url;
  std::string summary = (direction < 0 ? "Went back to " : "Went forward to ") + shown;
  run.chats().record_step(run.chat(), summary);
  run.chats().clear_live_text(run.chat());
  BrowserActionOutcome outcome = run.ok(summary);
  if (place) outcome = with_page_url_title(std::move(outcome), place->url, place->title);
  co_return outcome;
}

BrowserActionTask webmcp_action(const BrowserActionRun& run) {
  auto tool = non_empty_str(run.request.target);
  if (!tool.has_value()) co_return run.failed("browser_webmcp requires tool (exact name from the live WEBMCP list).");
  auto arguments = parse_json(run.request.webmcp_arguments.value_or("{}"));
  if (!arguments) co_return run.failed("browser_webmcp arguments must be valid JSON.");
  if (!arguments->is_object()) co_return run.failed("browser_webmcp arguments must be a JSON object.");
  auto arguments_text = to_json_text(*arguments);
  if (!arguments_text) co_return run.failed("browser_webmcp arguments must be valid JSON.");
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  Json params{{"expression", webmcp_execute_expression(*tool, *arguments_text)}, {"awaitPromise", true},
              {"returnByValue", true}};
  auto ran = co_await cdp_request(*tab->page, "Runtime.evaluate", std::move(params));
  co_await let_go(*tab);
  if (!ran) co_return run.failed("WebMCP execute failed. " + ran.error());
  const Json* result = find_member(*ran, "result");
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  if (value == nullptr || !value->is_object() || !is_true_member(*value, "ok")) {
    std::string reason = value != nullptr && value->is_object() ? string_member(*value, "error") : "";
    co_return run.failed(reason.empty() ? std::string("WebMCP execute failed.") : "WebMCP execute failed. " + reason);
  }
  const Json* returned = find_member(*value, "result");
  std::string text;
  if (returned != nullptr && returned->is_string()) {
    text = returned->get<std::string>();
  } else if (returned != nullptr) {
    text = to_json_text(*returned).value_or("null");
  }
  run.chats().record_step(run.chat(), "Ran WebMCP tool " + *tool);
  run.chats().clear_live_text(run.chat());
  co_return run.ok("WebMCP tool " + *tool + " returned: " + truncate_chars(text, kMaxWebMcpResultChars));
}

BrowserActionTask status_action(const BrowserActionRun& run) {
  auto instance = running_agent_browser(run.browser.process());
  if (!instance.has_value()) co_return run.ok("The agent browser is not running.");
  std::string name(agent_browser_display_name(instance->kind));
  auto working = run.chats().working_tab(run.chat());
  if (!working.has_value()) co_return run.ok("The agent browser (" + name + ") is running; this chat has no working tab.");
  auto tabs = co_await cdp_list_page_tabs(*instance, run.cancel);
  if (!tabs) co_return run.failed(tabs.error());
  for (const BrowserTab& tab : *tabs) {
    if (tab.id != *working) continue;
    co_return with_page_url_title(
        run.ok("The agent browser (" + name + ") is running; this chat's working tab shows " + tab.url + "."), tab.url,
        tab.title);
  }
  co_return run.ok("The agent browser (" + name + ") is running; this chat's working tab is no longer open.");
}

BrowserActionTask release_action(const BrowserActionRun& run) {
  auto working = run.chats().working_tab(run.chat());
  if (!working.has_value()) co_return run.ok("No working tab to release.");
  if (run.chats().flag(run.chat())) {
    run.chats().set_flag(run.chat(), false);
    BrowserActionOutcome kept = run.ok("Working tab kept for the user (handed off).");
    kept.handed_to_user = true;
    co_return kept;
  }
  if (auto instance = running_agent_browser(run.browser.process())) {
    auto closed = co_await cdp_close_target(*instance, *working, run.cancel);
    (void)closed;  // a tab that is gone already is released too
  }
  run.chats().forget_browser_tab(*working);
  run.chats().drop(run.chat());
  co_return run.ok("Working tab released.");
}

}  // namespace quorvex::browser
