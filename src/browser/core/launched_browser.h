#pragma once
// A running agent browser as the DevTools client reaches it: the one connection over the pipe it
// was started with, and the guard that holds its pages to what their chats may open.

#include <memory>

#include "browser/core/agent_browser_kind.h"

namespace quorvex::browser {

class CdpPipe;    // cdp/cdp_pipe.h
class PageGuard;  // guard/page_guard.h

struct LaunchedBrowser {
  AgentBrowserKind kind = AgentBrowserKind::kChromeBeta;
  std::shared_ptr<CdpPipe> pipe;
  std::shared_ptr<PageGuard> guard;
  bool operator==(const LaunchedBrowser&) const = default;
};

}  // namespace quorvex::browser
