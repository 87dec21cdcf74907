#pragma once
// Waiting until a page has loaded far enough to be read.

#include <chrono>

#include "browser/cdp/cdp_page_connection.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

inline constexpr std::chrono::seconds kPageReadyDeadline{20};
// How long the live browser section waits for a page: the action before it has waited its bound
// already, so a page that never finishes loading is reported once, by that action.
inline constexpr std::chrono::seconds kLiveSectionReadyDeadline{1};

enum class PageReadiness { kReady, kStillLoading };

// Waits until document.readyState is "complete" (the document and what it loads are in: the load
// event is due), looking again at each load event, then for the layout to settle (the next frames
// drawn); at most `deadline`, kStillLoading when it passed. Fails only when the action was stopped,
// the connection ended, the page crashed or stopped answering.
runtime::Task<Result<PageReadiness>> wait_page_ready(CdpPageConnection& page,
                                                     std::chrono::milliseconds deadline = kPageReadyDeadline);

// Waits, after an action on the page (a click, typing), until its document has stopped changing for
// a moment (bounded at a second); a page that leaves meanwhile ends the wait. True when the page is
// ready as wait_page_ready would find it, with nothing more to wait for: its document complete, the
// frames after its last change drawn, and not leaving (see watch_for_leaving). Fails as wait_page_ready
// does.
runtime::Task<Result<bool>> wait_document_quiet(CdpPageConnection& page);
// The same wait as a call to send in a batch (cdp_requests) behind the action's last request, which
// the page runs first; and what its reply says, as wait_document_quiet answers.
CdpCall document_quiet_call();
Result<bool> document_quiet_of(const Result<Json>& reply);

}  // namespace quorvex::browser
