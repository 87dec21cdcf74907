#include "host_app.h"

namespace quorvex::test_host {

// A plain shell on the headless backend with one "main" window and no
// commands of its own, until start-up's builder is linked in.
std::unique_ptr<shell::App> build_host_app(std::unique_ptr<platform::Backend> backend) {
  shell::AppIdentity identity;
  identity.identifier = "dev.quorvex.test-host";
  return std::make_unique<shell::App>(std::move(backend), identity);
}

int run_host_app(shell::App& app) {
  shell::WindowConfig main_window;
  main_window.label = "main";
  return app.run({main_window});
}

}  // namespace quorvex::test_host
