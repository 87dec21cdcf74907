// Acting on an element the model names by [e#] ref or CSS selector: click, type and scroll.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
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
#include "browser/page/capture_page_snapshot.h"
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
  Json box_params = Json::object();
  box_params["backendNodeId"] = node;
  // In one wait: the page scrolls before it answers, so the box that follows is the one in view.
  std::vector<CdpCall> calls;
  calls.push_back(CdpCall{"DOM.scrollIntoViewIfNeeded", std::move(scrolled_params)});
  calls.push_back(CdpCall{"DOM.getBoxModel", std::move(box_params)});
  auto replies = co_await cdp_requests(page, std::move(calls));
  if (!replies[0]) co_return Err(target + " is not shown on the page, so it cannot be clicked.");
  const Result<Json>& box = replies[1];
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

// The pointer's move, press and release, sent at once as one click: the browser takes a session's
// input in the order it is sent, and answers each event once the page has handled it.
runtime::Task<Status> click_at(CdpPageConnection& page, ClickPoint at) {
  std::vector<CdpCall> events;
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json event{{"type", type}, {"x", at.x}, {"y", at.y}};
    if (std::string_view(type) != "mouseMoved") {
      event["button"] = "left";
      event["buttons"] = std::string_view(type) == "mousePressed" ? 1 : 0;
      event["clickCount"] = 1;
    }
    events.push_back(CdpCall{"Input.dispatchMouseEvent", std::move(event)});
  }
  auto sent = co_await cdp_requests(page, std::move(events));
  for (auto& each : sent) {
    if (!each) co_return Err(each);
  }
  co_return Status{};
}

constexpr std::string_view kFrameGone = "The frame that element was in is no longer on the page.";

// The session of the process that holds an element: the tab's own, or that of the element's frame
// when the frame runs in a process of its own.
struct ElementSession {
  CdpPageConnection* page = nullptr;
  std::unique_ptr<CdpPageConnection> owned;
};

Result<ElementSession> element_session(const LiveBrowserTab& tab, const std::string& frame_target) {
  if (frame_target.empty()) return ElementSession{tab.page.get(), nullptr};
  std::optional<std::string> session;
  if (tab.browser.pipe) session = tab.browser.pipe->session_of_target(frame_target);
  if (!session) return Err(std::string(kFrameGone));
  auto frame = std::make_unique<CdpPageConnection>(frame_target, tab.browser.pipe->subscribe(*session), tab.page->cancel());
  CdpPageConnection* held = frame.get();
  return ElementSession{held, std::move(frame)};
}

// Where the viewport of a frame that runs in a process of its own lies in the tab's: the corners of
// the content boxes of the elements that hold it and the frames around it, added up. The tab's own
// frames need none: their boxes are told in the tab's viewport already.
runtime::Task<Result<ClickPoint>> frame_origin(const LiveBrowserTab& tab, std::string frame_target) {
  ClickPoint origin;
  const std::shared_ptr<CdpPipe>& pipe = tab.browser.pipe;
  const std::string tab_session = tab.page->session() != nullptr ? tab.page->session()->session_id() : "";
  for (int level = 0; !frame_target.empty(); ++level) {
    std::optional<std::string> session;
    if (pipe) session = pipe->session_of_target(frame_target);
    std::optional<AttachedTarget> attached;
    if (session) attached = pipe->attached_target(*session);
    if (!attached || level > kMaxSnapshotFrameNesting) co_return Err(std::string(kFrameGone));
    std::unique_ptr<CdpPageConnection> outer;
    CdpPageConnection* parent = tab.page.get();
    std::string parent_target;
    if (attached->parent_session != tab_session) {
      auto up = pipe->attached_target(attached->parent_session);
      if (!up || up->type != "iframe") co_return Err(std::string(kFrameGone));
      outer = std::make_unique<CdpPageConnection>(up->target_id, pipe->subscribe(attached->parent_session),
                                                  tab.page->cancel());
      parent = outer.get();
      parent_target = up->target_id;
    }
    Json owner_params = Json::object();
    owner_params["frameId"] = frame_target;
    auto owner = co_await cdp_request(*parent, "DOM.getFrameOwner", std::move(owner_params));
    const Json* owner_node = owner ? find_member(*owner, "backendNodeId") : nullptr;
    if (owner_node == nullptr || !owner_node->is_number_integer()) co_return Err(std::string(kFrameGone));
    Json box_params = Json::object();
    box_params["backendNodeId"] = *owner_node;
    auto box = co_await cdp_request(*parent, "DOM.getBoxModel", std::move(box_params));
    const Json* model = box ? find_member(*box, "model") : nullptr;
    const Json* quad = model != nullptr ? array_member(*model, "content") : nullptr;
    if (quad == nullptr || quad->size() != 8 || !(*quad)[0].is_number() || !(*quad)[1].is_number()) {
      co_return Err(std::string(kFrameGone));
    }
    origin.x += (*quad)[0].get<double>();
    origin.y += (*quad)[1].get<double>();
    if (outer) co_await disconnect_page(*outer);
    frame_target = parent_target;
  }
  co_return origin;
}

// Notes whether the input events of the given types that follow reach the element (or what it holds),
// and what else took them. The element listens itself: an event that reaches it passes it whatever
// tree it is in, a closed shadow root's too, whose inside no listener outside can see (the window
// sees such an event aimed at the shadow's host). The window's listener, which hears every event
// first, names what took an event that never reached the element.
constexpr const char* kWatchInput = R"JS(function (types) {
  const element = this;
  const view = element.ownerDocument && element.ownerDocument.defaultView;
  if (!view) return false;
  const seen = {reached: false, other: ''};
  const reach = () => { seen.reached = true; };
  const note = (event) => {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    if (path.includes(element)) return;
    const hit = event.target;
    if (!seen.other && hit && hit.tagName) seen.other = hit.tagName.toLowerCase() + (hit.id ? '#' + hit.id : '');
  };
  for (const type of types) {
    view.addEventListener(type, note, true);
    element.addEventListener(type, reach, true);
  }
  const stop = () => {
    for (const type of types) {
      view.removeEventListener(type, note, true);
      element.removeEventListener(type, reach, true);
    }
  };
  Object.defineProperty(element, '__quorvexInputWatch', {value: {seen, stop}, configurable: true});
  return true;
})JS";

constexpr const char* kTakeInputWatch = R"JS(function () {
  const watch = this.__quorvexInputWatch;
  if (!watch) return null;
  watch.stop();
  delete this.__quorvexInputWatch;
  return {reached: watch.seen.reached, other: watch.seen.other, disabled: this.disabled === true};
})JS";

// A watch on what the input events reach, set on the element in its own session.
struct InputWatch {
  CdpPageConnection* page = nullptr;
  std::string object_id;  // empty: no watch could be set (the events are then taken as reaching it)
};

CdpCall resolve_node_call(std::int64_t node) {
  Json params = Json::object();
  params["backendNodeId"] = node;
  return CdpCall{"DOM.resolveNode", std::move(params)};
}

// The watch set on the element that `resolved` (the reply of resolve_node_call) names.
runtime::Task<InputWatch> watch_resolved_input(CdpPageConnection& page, const Result<Json>& resolved,
                                               std::vector<std::string> types) {
  const Json* object = resolved ? find_member(*resolved, "object") : nullptr;
  std::string object_id = object != nullptr ? string_member(*object, "objectId") : "";
  if (object_id.empty()) co_return InputWatch{&page, ""};
  Json names = Json::array();
  for (std::string& type : types) names.push_back(std::move(type));
  Json argument = Json::object();
  argument["value"] = std::move(names);
  Json params{{"objectId", object_id}, {"functionDeclaration", kWatchInput}, {"returnByValue", true}};
  params["arguments"] = Json::array({std::move(argument)});
  auto set = co_await cdp_request(page, "Runtime.callFunctionOn", std::move(params));
  const Json* result = set ? find_member(*set, "result") : nullptr;
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  if (value == nullptr || !value->is_boolean() || !value->get<bool>()) co_return InputWatch{&page, ""};
  co_return InputWatch{&page, std::move(object_id)};
}

runtime::Task<InputWatch> watch_input(CdpPageConnection& page, std::int64_t node, std::vector<std::string> types) {
  CdpCall resolve = resolve_node_call(node);
  auto resolved = co_await cdp_request(page, std::move(resolve.method), std::move(resolve.params));
  co_return co_await watch_resolved_input(page, resolved, std::move(types));
}

// What the watched events reached: nothing when they reached the element (or when that can no longer
// be told: the page went on to another document), else why they did not.
struct InputMiss {
  std::string other;  // what took the events instead, as "tag#id"; empty when unknown
  bool disabled = false;
};

// The call that takes the watch back and tells what the events reached; none without a watch.
std::optional<CdpCall> take_watch_call(const InputWatch& watch) {
  if (watch.object_id.empty()) return std::nullopt;
  return CdpCall{"Runtime.callFunctionOn",
                 Json{{"objectId", watch.object_id}, {"functionDeclaration", kTakeInputWatch}, {"returnByValue", true}}};
}

std::optional<InputMiss> input_miss_of(const Result<Json>& taken) {
  const Json* result = taken ? find_member(*taken, "result") : nullptr;
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  if (value == nullptr || !value->is_object() || is_true_member(*value, "reached")) return std::nullopt;
  return InputMiss{string_member(*value, "other"), is_true_member(*value, "disabled")};
}

runtime::Task<std::optional<InputMiss>> take_input_watch(const InputWatch& watch) {
  auto call = take_watch_call(watch);
  if (!call) co_return std::nullopt;
  co_return input_miss_of(co_await cdp_request(*watch.page, std::move(call->method), std::move(call->params)));
}

std::string missed_text(std::string_view what, const std::string& target, const InputMiss& miss) {
  return std::string(what) + target + " did not reach it" +
         (miss.other.empty() ? std::string() : ": the page's " + miss.other + " took it") + ".";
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

// Why the element takes no typed text ("read-only", "disabled"), or "" when it may.
constexpr const char* kTypingRefusal = R"JS(function () {
  if (this.disabled === true) return 'disabled';
  if (this.readOnly === true) return 'read-only';
  return '';
})JS";

// Focuses the element and selects what a text field holds, so the typed text replaces it. A field the
// page keeps from typing (read-only, disabled) is refused first: the keys would change nothing.
runtime::Task<Status> focus_for_typing(CdpPageConnection& page, std::int64_t node, const std::string& target) {
  Json resolved_params = Json::object();
  resolved_params["backendNodeId"] = node;
  auto resolved = co_await cdp_request(page, "DOM.resolveNode", std::move(resolved_params));
  const Json* object = resolved ? find_member(*resolved, "object") : nullptr;
  std::string object_id = object != nullptr ? string_member(*object, "objectId") : "";
  if (!object_id.empty()) {
    Json asked{{"objectId", object_id}, {"functionDeclaration", kTypingRefusal}, {"returnByValue", true}};
    auto refusal = co_await cdp_request(page, "Runtime.callFunctionOn", std::move(asked));
    const Json* refusal_result = refusal ? find_member(*refusal, "result") : nullptr;
    const std::string why = refusal_result != nullptr ? string_member(*refusal_result, "value") : std::string();
    if (!why.empty()) co_return Err(target + " is " + why + ", so nothing was typed into it.");
  }
  Json focused_params = Json::object();
  focused_params["backendNodeId"] = node;
  auto focused = co_await cdp_request(page, "DOM.focus", std::move(focused_params));
  if (!focused) co_return Err(target + " cannot take typed text.");
  if (!resolved) co_return Err(resolved);
  if (object_id.empty()) co_return Status{};
  Json select{{"objectId", object_id},
              {"functionDeclaration", "function() { if (typeof this.select === 'function') this.select(); }"}};
  auto selected = co_await cdp_request(page, "Runtime.callFunctionOn", std::move(select));
  if (!selected) co_return Err(selected);
  co_return Status{};
}

// The outcome of an action after which the page closed its own tab (window.close()).
BrowserActionOutcome closed_by_page(const BrowserActionRun& run, std::string summary) {
  summary += "; the page then closed its tab, so this chat's browser tab is no longer open";
  run.chats().record_step(run.chat(), summary);
  return run.ok(summary);
}

runtime::Task<BrowserActionOutcome> finish_on_page(const BrowserActionRun& run, LiveBrowserTab& tab,
                                                   std::string summary,
                                                   std::optional<std::uint64_t> popups_since = std::nullopt,
                                                   std::optional<Result<bool>> quiet = std::nullopt) {
  auto changed = co_await after_page_change(run, tab, std::move(quiet));
  if (!changed) {
    co_await let_go(tab);
    if (co_await page_closed_its_tab(run, tab)) co_return closed_by_page(run, std::move(summary));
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

// The element an action names, on the chat's live tab: the action's target, the tab and the element.
struct TargetOnTab {
  std::string target;
  LiveBrowserTab tab;
  TabElement element;
};

// `missing_target` ends "browser_interact action: <missing_target>" when the action names none.
runtime::Task<Result<TargetOnTab>> find_target_on_live_tab(const BrowserActionRun& run, std::string missing_target) {
  auto target = non_empty_str(run.request.target);
  if (!target.has_value()) co_return Err("browser_interact action: " + missing_target);
  auto tab = co_await require_live_browser_tab(run.browser, run.chat(), run.cancel);
  if (!tab) co_return Err(tab.error());
  auto element = co_await target_node(run, *tab, *target);
  if (!element) co_return Err(element.error());
  TargetOnTab found{std::move(*target), std::move(tab).value(), std::move(element).value()};
  co_return found;
}

// The pointer's events a click is made of, and the key events typing is made of.
const std::vector<std::string> kClickEvents{"pointerdown", "mousedown", "click"};
const std::vector<std::string> kTypingEvents{"keydown", "beforeinput", "input"};

}  // namespace

BrowserActionTask click_action(const BrowserActionRun& run) {
  auto found = co_await find_target_on_live_tab(run, "click requires target (e.g. e7).");
  if (!found) co_return run.failed(found.error());
  auto& [target, tab, element] = *found;
  auto session = element_session(tab, element.frame_target);
  if (!session) co_return run.failed(session.error());
  CdpPageConnection& holder = *session->page;
  auto centre = co_await element_centre(holder, element.node, target);
  if (!centre) co_return run.failed(centre.error());
  auto origin = co_await frame_origin(tab, element.frame_target);
  if (!origin) co_return run.failed(origin.error());
  const ClickPoint at{origin->x + centre->x, origin->y + centre->y};
  InputWatch reach;
  if (session->owned) {
    auto watched = co_await watch_for_leaving(*tab.page);
    if (!watched) co_return run.failed(watched.error());
    reach = co_await watch_input(holder, element.node, kClickEvents);
  } else {
    // The element is in the tab's own session: the leaving watch and the element's handle in one wait.
    std::vector<CdpCall> calls;
    calls.push_back(leaving_watch_call());
    calls.push_back(resolve_node_call(element.node));
    auto replies = co_await cdp_requests(*tab.page, std::move(calls));
    if (auto watched = leaving_watch_of(replies[0]); !watched) co_return run.failed(watched.error());
    reach = co_await watch_resolved_input(holder, replies[1], kClickEvents);
  }
  const std::uint64_t since = attachments_before(tab);
  auto clicked = co_await click_at(*tab.page, at);
  if (!clicked) {
    // The click may have made the page close its tab before the browser answered it.
    if (co_await page_closed_its_tab(run, tab)) co_return closed_by_page(run, "Clicked " + target);
    co_return run.failed(clicked.error());
  }
  std::optional<InputMiss> missed;
  std::optional<Result<bool>> quiet;
  auto take = take_watch_call(reach);
  if (take && reach.page == tab.page.get()) {
    // The watch taken back and the quiet wait begun in one wait: the page runs the quiet wait after
    // the take, as it would when asked after its answer.
    std::vector<CdpCall> calls;
    calls.push_back(std::move(*take));
    calls.push_back(document_quiet_call());
    auto replies = co_await cdp_requests(*tab.page, std::move(calls));
    missed = input_miss_of(replies[0]);
    quiet = document_quiet_of(replies[1]);
  } else {
    missed = co_await take_input_watch(reach);
  }
  if (session->owned) co_await disconnect_page(*session->owned);
  if (missed) {
    co_await let_go(tab);
    if (missed->disabled) co_return run.failed(target + " is disabled, so the click did nothing.");
    co_return run.failed(missed_text("The click on ", target, *missed));
  }
  co_return co_await finish_on_page(run, tab, "Clicked " + target, since, std::move(quiet));
}

BrowserActionTask type_action(const BrowserActionRun& run) {
  auto found = co_await find_target_on_live_tab(run, "type requires target (e.g. e3).");
  if (!found) co_return run.failed(found.error());
  auto& [target, tab, element] = *found;
  auto session = element_session(tab, element.frame_target);
  if (!session) co_return run.failed(session.error());
  CdpPageConnection& holder = *session->page;
  auto focused = co_await focus_for_typing(holder, element.node, target);
  if (!focused) co_return run.failed(focused.error());
  const std::string text = run.request.text.value_or("");
  InputWatch reach;
  if (!text.empty()) reach = co_await watch_input(holder, element.node, kTypingEvents);
  auto typed = co_await type_keys(*tab.page, text);
  if (!typed) co_return run.failed(typed.error());
  auto missed = co_await take_input_watch(reach);
  if (session->owned) co_await disconnect_page(*session->owned);
  if (missed) {
    co_await let_go(tab);
    co_return run.failed(missed_text("The typing into ", target, *missed));
  }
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
    auto element = co_await target_node(run, *tab, *selector);
    if (!element) co_return run.failed(element.error());
    auto session = element_session(*tab, element->frame_target);
    if (!session) co_return run.failed(session.error());
    Json scrolled_params = Json::object();
    scrolled_params["backendNodeId"] = element->node;
    auto scrolled = co_await cdp_request(*session->page, "DOM.scrollIntoViewIfNeeded", std::move(scrolled_params));
    if (session->owned) co_await disconnect_page(*session->owned);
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
