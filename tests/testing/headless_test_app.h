#pragma once
// An application on the headless backend that keeps every event it emits, for tests that drive
// the core's operations directly. The data folders are the caller's to point elsewhere.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell_ports.h"
#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::testing {

class HeadlessTestApp {
 public:
  HeadlessTestApp();
  HeadlessTestApp(const HeadlessTestApp&) = delete;
  HeadlessTestApp& operator=(const HeadlessTestApp&) = delete;

  shell::App& app() { return *app_; }
  platform::HeadlessBackend& backend() { return *backend_; }
  // The ports the features use, served by this application (events, windows, dialogs).
  app::ShellPorts& ports() { return *ports_; }
  std::shared_ptr<app::ShellPorts> shared_ports() { return ports_; }

  // The events since the last take, in order; taking them empties the list.
  std::vector<shell::EventMessage> events() const;
  std::vector<shell::EventMessage> take_events();
  std::vector<std::string> event_names() const;

 private:
  platform::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<app::ShellPorts> ports_;
  mutable std::mutex mutex_;
  std::vector<shell::EventMessage> events_;
};

}  // namespace quorvex::testing
