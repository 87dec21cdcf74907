#pragma once
// The browser process the launcher started: kept so it can be ended and reaped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/launch/agent_browser_process.h"
#include "support/result.h"

namespace quorvex::platform {
class ChildProcess;
}

namespace quorvex::browser {

struct AgentBrowserProcess::StartedChild {
  // Starts the program with its arguments in a process group of its own, output discarded.
  // Blocking (fork and exec).
  static Result<std::unique_ptr<StartedChild>> start(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args);
  ~StartedChild();

  std::uint32_t pid() const;
  // Whether it has ended (reaped then). Blocking briefly at most.
  bool ended();
  // Ends the whole group (SIGTERM, the browser's orderly shutdown; SIGKILL after a grace) and reaps
  // it. Blocking for a few seconds at most.
  void stop();

  std::unique_ptr<platform::ChildProcess> child;
};

}  // namespace quorvex::browser
