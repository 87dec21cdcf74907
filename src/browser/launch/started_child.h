#pragma once
// The browser process the launcher started: kept so it can be ended and reaped, with the end of
// the socket pair its DevTools pipe runs over.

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
  // Starts the program with its arguments in a process group of its own, output discarded, with
  // one end of a new socket pair as its descriptors 3 and 4 (the DevTools pipe); the other end is
  // `devtools_socket`. Blocking (fork and exec).
  static Result<std::unique_ptr<StartedChild>> start(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args);
  ~StartedChild();

  std::uint32_t pid() const;
  // Whether it has ended (reaped then). Blocking briefly at most.
  bool ended();
  // Ends the whole group (SIGTERM, the browser's orderly shutdown; SIGKILL after a grace) and reaps
  // it. Blocking for a few seconds at most.
  void stop();
  // Hands the connection's end of the socket pair over (once; -1 after).
  int take_devtools_socket();

  std::unique_ptr<platform::ChildProcess> child;
  int devtools_socket = -1;
};

}  // namespace quorvex::browser
