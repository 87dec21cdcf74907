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

// Polls document.readyState until "complete" (the document and what it loads are in: the load event
// is due), then reads events 350 ms more; at most `deadline`, kStillLoading when it passed. Fails only
// when the action was stopped, the connection ended or the page stopped answering.
runtime::Task<Result<PageReadiness>> wait_page_ready(CdpPageConnection& page,
                                                     std::chrono::milliseconds deadline = kPageReadyDeadline);

}  // namespace quorvex::browser
