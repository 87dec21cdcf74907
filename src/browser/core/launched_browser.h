#pragma once
// A running agent browser as the DevTools client reaches it: the one connection over the pipe it
// was started with, the guard that holds its pages to what their chats may open, and what each of its
// tabs wrote to its console.

#include <memory>

#include "browser/core/agent_browser_kind.h"

namespace quorvex::browser {

class CdpPipe;    // cdp/cdp_pipe.h
class PageGuard;     // guard/page_guard.h
class PageConsoles;  // cdp/page_consoles.h

struct LaunchedBrowser {
  AgentBrowserKind kind = AgentBrowserKind::kChromeBeta;
  std::shared_ptr<CdpPipe> pipe;
  std::shared_ptr<PageGuard> guard;
  std::shared_ptr<PageConsoles> consoles;
  bool operator==(const LaunchedBrowser&) const = default;
};

}  // namespace quorvex::browser
