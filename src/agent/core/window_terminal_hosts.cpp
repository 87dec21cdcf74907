#include "agent/core/window_terminal_hosts.h"

#include <utility>

namespace quorvex::tools {

WindowTerminalHosts::WindowTerminalHosts(terminal::TerminalHostSettings settings)
    : settings_(std::move(settings)) {}

std::shared_ptr<terminal::TerminalHost> WindowTerminalHosts::host_for(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto& host = hosts_[label];
  if (!host) host = std::make_shared<terminal::TerminalHost>(settings_);
  return host;
}

std::shared_ptr<terminal::TerminalHost> WindowTerminalHosts::find(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = hosts_.find(label);
  return found == hosts_.end() ? nullptr : found->second;
}

std::shared_ptr<terminal::TerminalHost> WindowTerminalHosts::take_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = hosts_.find(label);
  if (found == hosts_.end()) return nullptr;
  auto host = std::move(found->second);
  hosts_.erase(found);
  return host;
}

std::vector<std::shared_ptr<terminal::TerminalHost>> WindowTerminalHosts::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<terminal::TerminalHost>> all;
  for (auto& [label, host] : hosts_) all.push_back(std::move(host));
  hosts_.clear();
  return all;
}

std::vector<std::shared_ptr<terminal::TerminalHost>> WindowTerminalHosts::all() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<terminal::TerminalHost>> all;
  for (const auto& [label, host] : hosts_) all.push_back(host);
  return all;
}

void stop_every_session(terminal::TerminalHost& host) {
  for (const terminal::TerminalSessionSummary& session : host.list_chat_terminal_sessions("")) {
    (void)host.stop_session(session.session_id, std::nullopt);
  }
}

}  // namespace quorvex::tools
