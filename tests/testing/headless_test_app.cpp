#include "testing/headless_test_app.h"

#include <utility>

namespace quorvex::testing {

HeadlessTestApp::HeadlessTestApp() {
  auto backend = platform::make_headless_backend();
  backend_ = backend.get();
  backend_->set_event_sink([this](const shell::EventMessage& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  });
  app_ = std::make_unique<shell::App>(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  ports_ = app::manage_shell_ports(*app_);
}

std::vector<shell::EventMessage> HeadlessTestApp::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<shell::EventMessage> HeadlessTestApp::take_events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(events_, {});
}

std::vector<std::string> HeadlessTestApp::event_names() const {
  std::vector<std::string> names;
  for (const auto& event : events()) names.push_back(event.event);
  return names;
}

}  // namespace quorvex::testing
