#pragma once
// A running agent browser as the DevTools client reaches it.

#include <cstdint>
#include <string>

#include "browser/core/agent_browser_kind.h"

namespace quorvex::browser {

struct LaunchedBrowser {
  AgentBrowserKind kind = AgentBrowserKind::kChromeBeta;
  std::uint16_t port = 0;       // the DevTools endpoint on 127.0.0.1
  std::string browser_ws_path;  // the browser target's WebSocket path ("/devtools/browser/<id>")
  bool operator==(const LaunchedBrowser&) const = default;
};

}  // namespace quorvex::browser
