#pragma once
// Waiting until a page has loaded far enough to be read.

#include <chrono>

#include "browser/cdp/cdp_page_connection.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

inline constexpr std::chrono::seconds kPageReadyDeadline{20};

enum class PageReadiness { kReady, kStillLoading };

// Polls document.readyState until "interactive" or "complete" (then reads events 350 ms more), at
// most `deadline`; kStillLoading when the deadline passed. Fails only when the action was stopped,
// the connection ended or the page stopped answering.
runtime::Task<Result<PageReadiness>> wait_page_ready(CdpPageConnection& page,
                                                     std::chrono::milliseconds deadline = kPageReadyDeadline);

}  // namespace quorvex::browser
