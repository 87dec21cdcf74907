// Acting on an element the model names by [e#] ref or CSS selector: click, type and scroll.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <vector>
#include <utility>

#include "browser/actions/browser_actions.h"
#include "browser/actions/browser_outcomes.h"
#include "browser/cdp/cdp_pipe.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/guard/page_guard.h"
#include "browser/page/browser_urls.h"
#include "browser/page/page_ready.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

struct ClickPoint {
  double x = 0;
  double y = 0;
};

// The centre of the element's content box, scrolled into view first.
runtime::Task<Result<ClickPoint>> element_centre(CdpPageConnection& page, std::int64_t node, const std::string& target) {
  Json scrolled_params = Json::object();
  scrolled_params["backendNodeId"] = node;
  auto scrolled = co_await cdp_request(page, "DOM.scrollIntoViewIfNeeded", std::move(scrolled_params));
  if (!scrolled) co_return Err(target + " is not shown on the page, so it cannot be clicked.");
  Json box_params = Json::object();
  box_params["backendNodeId"] = node;
  auto box = co_await cdp_request(page, "DOM.getBoxModel", std::move(box_params));
  if (!box) co_return Err(target + " is not shown on the page, so it cannot be clicked.");
  const Json* model = find_member(*box, "model");
  const Json* quad = model != nullptr ? array_member(*model, "content") : nullptr;
  if (quad == nullptr || quad->size() != 8) co_return Err(target + " has no box on the page.");
  ClickPoint centre;
  for (std::size_t i = 0; i < 8; ++i) {
    if (!(*quad)[i].is_number()) co_return Err(target + " has no box on the page.");
    (i % 2 == 0 ? centre.x : centre.y) += (*quad)[i].get<double>() / 4;
  }
  co_return centre;
}

runtime::Task<Status> click_at(CdpPageConnection& page, ClickPoint at) {
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json event{{"type", type}, {"x", at.x}, {"y", at.y}};
    if (std::string_view(type) != "mouseMoved") {
      event["button"] = "left";
      event["buttons"] = std::string_view(type) == "mousePressed" ? 1 : 0;
      event["clickCount"] = 1;
    }
    auto sent = co_await cdp_request(page, "Input.dispatchMouseEvent", std::move(event));
    if (!sent) co_return Err(sent);
  }
  co_return Status{};
}

runtime::Task<Status> press_enter(CdpPageConnection& page) {
  for (const char* type : {"keyDown", "keyUp"}) {
    Json event{{"type", type}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13},
               {"nativeVirtualKeyCode", 13}};
    if (std::string_view(type) == "keyDown") event["text"] = "\r";
    auto sent = co_await cdp_request(page, "Input.dispatchKeyEvent", std::move(event));
    if (!sent) co_return Err(sent);
  }
  co_return Status{};
}

// The Windows key code a page reads as `keyCode` for a character typed on a plain keyboard; 0 when
// no one key gives it.
int virtual_key_code(std::string_view character) {
  if (character.size() != 1) return 0;
  const char c = character[0];
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return c;
  return 0;
}

// Types the text as a person does: for each character a key press (keydown, keypress and input) and
// its release; a line break is inserted as text.
runtime::Task<Status> type_keys(CdpPageConnection& page, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    length = std::min(length, text.size() - at);
    const std::string character(text.substr(at, length));
    at += length;
    if (character == "\r") continue;
    if (character == "\n") {
      // A line break goes in as text: Enter in a one-line field would submit its form.
      Json line_break = Json::object();
      line_break["text"] = "\n";
      auto inserted = co_await cdp_request(page, "Input.insertText", std::move(line_break));
      if (!inserted) co_return Err(inserted);
      continue;
    }
    Json down{{"type", "keyDown"}, {"key", character}, {"text", character}, {"unmodifiedText", character}};
    Json up{{"type", "keyUp"}, {"key", character}};
    if (const int code = virtual_key_code(character); code != 0) {
      down["windowsVirtualKeyCode"] = code;
      up["windowsVirtualKeyCode"] = code;
    }
    auto pressed = co_await cdp_request(page, "Input.dispatchKeyEvent", std::move(down));
    if (!pressed) co_return Err(pressed);
    auto released = co_await cdp_request(page, "Input.dispatchKeyEvent", std::move(up));
    if (!released) co_return Err(released);
  }
  co_return Status{};
}

// Focuses the element and selects what a text field holds, so the typed text replaces it.
runtime::Task<Status> focus_for_typing(CdpPageConnection& page, std::int64_t node, const std::string& target) {
  Json focused_params = Json::object();
  focused_params["backendNodeId"] = node;
  auto focused = co_await cdp_request(page, "DOM.focus", std::move(focused_params));
  if (!focused) co_return Err(target + " cannot take typed text.");
  Json resolved_params = Json::object();
  resolved_params["backendNodeId"] = node;
  auto resolved = co_await cdp_request(page, "DOM.resolveNode", std::move(resolved_params));
  if (!resolved) co_return Err(resolved);
  const Json* object = find_member(*resolved, "object");
  std::string object_id = object != nullptr ? string_member(*object, "objectId") : "";
  if (object_id.empty()) co_return Status{};
  Json select{{"objectId", object_id},
              {"functionDeclaration", "function() { if (typeof this.select === 'function') this.select(); }"}};
  auto selected = co_await cdp_request(page, "Runtime.callFunctionOn", std::move(select));
  if (!selected) co_return Err(selected);
  co_return Status{};
}

// How many attachments the browser had seen before the action: what came after may be its popups.
std::uint64_t attachments_before(const LiveBrowserTab& tab) {
  return tab.browser.pipe ? tab.browser.pipe->attachments() : 0;
}

// Whether the guard refused the document the popup first asked for; waits (bounded) until the popup
// shows one, which a refused popup does at once (the browser's error page).
runtime::Task<bool> guard_refused_popup(const LiveBrowserTab& popup, std::chrono::steady_clock::time_point until) {
  if (!popup.browser.guard) co_return false;
  PageGuard& guard = *popup.browser.guard;
  while (!guard.top_document(popup.target_id()).shown && std::chrono::steady_clock::now() < until) {
    if (popup.page->cancel().is_cancelled()) co_return false;
    co_await pump_page_events(*popup.page, std::chrono::milliseconds(20));
  }
  co_return guard.top_document(popup.target_id()).refused;
}

// The newest tab the action's page opened (a target=_blank link, window.open) that no chat works in:
// it becomes the chat's working tab, connected and loaded (bounded); none when the page opened none
// or the guard refused what it opened (the refusal is told as the opener's, whose tab the chat keeps,
// brought back to the front).
runtime::Task<std::optional<LiveBrowserTab>> follow_popup(const BrowserActionRun& run, const LiveBrowserTab& opener,
                                                          std::uint64_t since) {
  if (!opener.browser.pipe) co_return std::nullopt;
  const std::set<std::string> working = run.chats().all_working_tab_ids();
  std::vector<AttachedTarget> opened = opener.browser.pipe->pages_opened_by(opener.target_id(), since);
  std::erase_if(opened, [&](const AttachedTarget& target) { return working.contains(target.target_id); });
  if (opened.empty()) co_return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + kPageReadyDeadline;
  auto page = co_await cdp_attach_target(opener.browser, opened.back().target_id, run.cancel);
  if (!page) co_return std::nullopt;
  LiveBrowserTab popup{opener.browser, std::move(page).value()};
  if (co_await guard_refused_popup(popup, until)) {
    co_await let_go(popup);
    // The popup came to the front; the chat's page goes back there, where it takes input at once.
    auto fronted = co_await cdp_request(*opener.page, "Page.bringToFront");
    (void)fronted;
    co_return std::nullopt;
  }
  run.chats().bind_working_tab(run.chat(), popup.target_id());
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  auto ready = co_await wait_page_ready(*popup.page, std::max(left, std::chrono::milliseconds(0)));
  (void)ready;  // a popup still loading is followed as far as it got
  co_return popup;
}

runtime::Task<BrowserActionOutcome> finish_on_page(const BrowserActionRun& run, LiveBrowserTab& tab,
                                                   std::string summary,
                                                   std::optional<std::uint64_t> popups_since = std::nullopt) {
  auto changed = co_await after_page_change(run, tab);
  if (!changed) {
    co_await let_go(tab);
    co_return run.failed(changed.error());
  }
  if (popups_since) {
    if (auto popup = co_await follow_popup(run, tab, *popups_since)) {
      co_await let_go(tab);
      auto place = co_await read_page_place(*popup->page);
      co_await let_go(*popup);
      const std::string address = place ? place->url : std::string("a new tab");
      summary += "; the page opened a new tab, which is now the working tab: " + address;
      run.chats().record_step(run.chat(), summary);
      run.chats().clear_live_text(run.chat());
      BrowserActionOutcome outcome = run.ok(summary);
      if (place) outcome = with_page_url_title(std::move(outcome), place->url, place->title);
      co_return outcome;
    }
  }
  auto place = co_await read_page_place(*tab.page);
  co_await let_go(tab);
  run.chats().record_step(run.chat(), summary);
  run.chats().clear_live_text(run.chat());
  BrowserActionOutcome outcome = run.ok(summary);
  if (place) outcome = with_page_url_title(std::move(outcome), place->url, place->title);
  co_return outcome;
}

// The element an action names, on the chat's live tab: the action's target, the tab and the node.
struct TargetOnTab {
  std::string target;
  LiveBrowserTab tab;
  std::int64_t node = 0;
};

// `missing_target` ends "browser_interact action: <missing_target>" when the action names none.
runtime::Task<Result<TargetOnTab>> find_target_on_live_tab(const BrowserActionRun& run, std::string missing_target) {
  auto target = non_empty_str(run.request.target);
  if (!target.has_value()) co_return Err("browser_interact action: " + missing_target);
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return Err(tab.error());
  auto node = co_await target_node(run, *tab, *target);
  if (!node) co_return Err(node.error());
  TargetOnTab found{std::move(*target), std::move(tab).value(), *node};
  co_return found;
}

}  // namespace

BrowserActionTask click_action(const BrowserActionRun& run) {
  auto found = co_await find_target_on_live_tab(run, "click requires target (e.g. e7).");
  if (!found) co_return run.failed(found.error());
  auto& [target, tab, node] = *found;
  auto centre = co_await element_centre(*tab.page, node, target);
  if (!centre) co_return run.failed(centre.error());
  auto watched = co_await watch_for_leaving(*tab.page);
  if (!watched) co_return run.failed(watched.error());
  const std::uint64_t since = attachments_before(tab);
  auto clicked = co_await click_at(*tab.page, *centre);
  if (!clicked) co_return run.failed(clicked.error());
  co_return co_await finish_on_page(run, tab, "Clicked " + target, since);
}

BrowserActionTask type_action(const BrowserActionRun& run) {
  auto found = co_await find_target_on_live_tab(run, "type requires target (e.g. e3).");
  if (!found) co_return run.failed(found.error());
  auto& [target, tab, node] = *found;
  auto focused = co_await focus_for_typing(*tab.page, node, target);
  if (!focused) co_return run.failed(focused.error());
  auto typed = co_await type_keys(*tab.page, run.request.text.value_or(""));
  if (!typed) co_return run.failed(typed.error());
  if (run.request.submit) {
    auto watched = co_await watch_for_leaving(*tab.page);
    if (!watched) co_return run.failed(watched.error());
    auto pressed = co_await press_enter(*tab.page);
    if (!pressed) co_return run.failed(pressed.error());
  }
  co_return co_await finish_on_page(run, tab,
                                    "Typed into " + target + (run.request.submit ? " and pressed Enter" : ""));
}

BrowserActionTask scroll_action(const BrowserActionRun& run) {
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return run.failed(tab.error());
  std::string summary;
  if (auto selector = non_empty_str(run.request.scroll_selector)) {
    auto node = co_await target_node(run, *tab, *selector);
    if (!node) co_return run.failed(node.error());
    Json scrolled_params = Json::object();
    scrolled_params["backendNodeId"] = *node;
    auto scrolled = co_await cdp_request(*tab->page, "DOM.scrollIntoViewIfNeeded", std::move(scrolled_params));
    if (!scrolled) co_return run.failed(*selector + " is not shown on the page, so it cannot be scrolled to.");
    summary = "Scrolled " + *selector + " into view";
  } else {
    std::int64_t amount = run.request.amount;
    Json params{{"expression", "window.scrollBy(0, " + std::to_string(amount) + ")"}, {"returnByValue", true}};
    auto scrolled = co_await cdp_request(*tab->page, "Runtime.evaluate", std::move(params));
    if (!scrolled) co_return run.failed(scrolled.error());
    std::uint64_t distance = amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    summary = std::string("Scrolled ") + (amount < 0 ? "up " : "down ") + std::to_string(distance) + " px";
  }
  co_return co_await finish_on_page(run, *tab, summary);
}

}  // namespace quorvex::browser
