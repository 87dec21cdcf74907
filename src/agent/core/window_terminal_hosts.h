#pragma once
// The terminal sessions of each application window: one terminal host per window label, made on
// first use. When a window goes its host is taken out and its sessions stopped (each session's
// whole process group), and at exit every host's are, so no command outlives its window or
// the application.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/terminal_host.h"

namespace quorvex::tools {

class WindowTerminalHosts {
 public:
  explicit WindowTerminalHosts(terminal::TerminalHostSettings settings = {});

  // The window's host, made when it has none.
  std::shared_ptr<terminal::TerminalHost> host_for(const std::string& label);
  // The window's host; null when it never had one.
  std::shared_ptr<terminal::TerminalHost> find(const std::string& label);

  // Takes the window's host out (null when it had none); stop_every_session ends its sessions.
  std::shared_ptr<terminal::TerminalHost> take_window(const std::string& label);
  // Takes every host out.
  std::vector<std::shared_ptr<terminal::TerminalHost>> take_all();
  // Every window's host, left in.
  std::vector<std::shared_ptr<terminal::TerminalHost>> all();

 private:
  terminal::TerminalHostSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<terminal::TerminalHost>> hosts_;
};

// Stops every session of the host that still runs. Blocking: a session whose processes ignore the
// termination signal is killed after the host's grace period.
void stop_every_session(terminal::TerminalHost& host);

}  // namespace quorvex::tools
