#pragma once
// What each tab of the agent browser wrote to its console, from its very start. It watches the
// DevTools pipe: each tab the browser attaches has its runtime reports turned on before the tab
// runs (so nothing it logs while it loads is missed), and every console call (of any type) and
// uncaught exception of a tab is kept for it, the most recent kKeptConsoleEntries. The browser tool
// tells each action's result what its working tab logged since the result before.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/cdp/cdp_pipe.h"
#include "browser/cdp/console_entry.h"

namespace quorvex::browser {

inline constexpr std::size_t kKeptConsoleEntries = 100;

// The entries of a tab not yet taken, oldest first, and how many older ones were let go untaken.
struct ConsoleNews {
  std::vector<ConsoleEntry> entries;
  std::size_t dropped = 0;
};

class PageConsoles {
 public:
  // Hand it every message of the pipe, in order, on the pipe's strand, before the page guard lets a
  // new target run.
  void on_message(CdpPipe& pipe, const CdpMessage& message);

  // What the tab logged since the last call.
  ConsoleNews take_news(const std::string& target_id);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, ConsoleNews> news_;  // tab -> entries not yet taken
};

// The lines that tell the model what the page logged: a head line, then at most `limit` entries, the
// newest, one line each ("[log] text (address:line)"); empty when there is nothing new.
std::string render_console_news(const ConsoleNews& news, std::size_t limit);

}  // namespace quorvex::browser
