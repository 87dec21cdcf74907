#include "browser/page/page_ready.h"

#include <algorithm>
#include <string>

#include "runtime/timer.h"

namespace quorvex::browser {
namespace {

// How long events are read between two looks at the document's state: a load event ends the read
// at once, so this bounds only how late a document that was complete already, or whose load event
// went to another session, is noticed.
constexpr std::chrono::milliseconds kReadySlice{100};

// After the load: the next two frames drawn (layout and paint done), or 100 ms where the page draws
// none (a minimised window).
constexpr const char* kLayoutSettled =
    "new Promise(done => { requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
    " setTimeout(() => done(false), 100); })";

// After an action on the page: quiet, no change to the document for 50 ms (a page that answers a
// click by changing is read after the change), at most 1 s (a page that never stops changing). The
// frames drawn since the last change are counted meanwhile: once quiet, a page that has drawn two of
// them has laid out and painted what it changed, and the wait ends with whether it did (at most 100 ms
// more for the frames, as after a load), whether the page began to leave (see watch_for_leaving) and
// whether its document is complete.
constexpr const char* kDocumentQuiet =
    "new Promise(done => {"
    "  let quiet, frames = 0, calm = false, over = false;"
    "  const end = () => { if (over) return; over = true; watch.disconnect(); clearTimeout(quiet);"
    "    done({drawn: calm && frames >= 2, leaving: window.__quorvexLeaving === true,"
    "          complete: document.readyState === 'complete'}); };"
    "  const frame = () => { if (over) return; ++frames; if (calm && frames >= 2) end(); else requestAnimationFrame(frame); };"
    "  const calmed = () => { calm = true; if (frames >= 2) end(); else setTimeout(end, 100); };"
    "  const watch = new MutationObserver(() => { clearTimeout(quiet); frames = 0; calm = false;"
    "    quiet = setTimeout(calmed, 50); });"
    "  watch.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});"
    "  requestAnimationFrame(frame); quiet = setTimeout(calmed, 50); setTimeout(end, 1000); })";

// A failure after which asking again cannot help: the session is gone or the action was stopped.
bool ends_the_wait(const std::string& error) {
  return error == kBrowserActionStopped || error == "CDP connection closed" || error.starts_with("CDP send failed") ||
         error.starts_with("CDP read failed") || error.starts_with("CDP timeout waiting for") || error == kPageCrashed;
}

runtime::Task<Result<bool>> document_complete(CdpPageConnection& page) {
  Json params{{"expression", "document.readyState"}, {"returnByValue", true}};
  auto state = co_await cdp_request(page, "Runtime.evaluate", std::move(params));
  if (!state && ends_the_wait(state.error())) co_return Err(state);
  if (!state) co_return false;
  const Json* result = find_member(*state, "result");
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  co_return value != nullptr && value->is_string() && *value == "complete";
}

// Runs a promise in the page and waits for it, bounded by the page's own timers; a page that left
// meanwhile (its context gone) ends the wait too.
runtime::Task<Status> await_in_page(CdpPageConnection& page, const char* promise) {
  Json params{{"expression", promise}, {"awaitPromise", true}, {"returnByValue", true}};
  auto waited = co_await cdp_request(page, "Runtime.evaluate", std::move(params));
  if (!waited && ends_the_wait(waited.error())) co_return Err(waited);
  co_return Status{};
}

}  // namespace

runtime::Task<Result<PageReadiness>> wait_page_ready(CdpPageConnection& page, std::chrono::milliseconds deadline) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + deadline;
  for (;;) {
    if (page.cancel().is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
    auto complete = co_await document_complete(page);
    if (!complete) co_return Err(complete);
    if (*complete) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) co_return PageReadiness::kStillLoading;
    co_await pump_page_events_until_load(page, std::min(left, kReadySlice));
  }
  auto settled = co_await await_in_page(page, kLayoutSettled);
  if (!settled) co_return Err(settled);
  co_return PageReadiness::kReady;
}

CdpCall document_quiet_call() {
  return CdpCall{"Runtime.evaluate", Json{{"expression", kDocumentQuiet}, {"awaitPromise", true}, {"returnByValue", true}}};
}

Result<bool> document_quiet_of(const Result<Json>& reply) {
  if (!reply && ends_the_wait(reply.error())) return Err(reply);
  if (!reply) return false;
  const Json* result = find_member(*reply, "result");
  const Json* value = result != nullptr ? find_member(*result, "value") : nullptr;
  if (value == nullptr || !value->is_object()) return false;
  const auto flag = [&](const char* name) {
    const Json* member = find_member(*value, name);
    return member != nullptr && member->is_boolean() && member->get<bool>();
  };
  return flag("drawn") && flag("complete") && !flag("leaving");
}

runtime::Task<Result<bool>> wait_document_quiet(CdpPageConnection& page) {
  CdpCall call = document_quiet_call();
  co_return document_quiet_of(co_await cdp_request(page, std::move(call.method), std::move(call.params)));
}

}  // namespace quorvex::browser
