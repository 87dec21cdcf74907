#pragma once
// Remote Control's application-wide state: the configuration, the credentials each window lent
// to remote sessions, and the running broker session (its supervisor task and channels). Enabling
// starts the supervisor (gateway/broker_supervisor.h) and a status watch; disabling signals the
// session to stop. Poisoning of its lock is a fatal internal error ("gateway controller lock"),
// except while mirroring host-turn events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gateway/gateway_status.h"
#include "ports/gateway_control.h"
#include "support/json.h"

namespace quorvex::shell {
class App;
}

namespace quorvex::gateway {

class RemoteCommandRunner;

// What the broker sessions need of the process, given by the application.
struct GatewaySessionSettings {
  std::int64_t pid = 0;     // this process, sent in the hello
  double time_scale = 1.0;  // multiplies the back-off waits and the heartbeat periods (tests)
};

class GatewayController : public ports::GatewayControl {
 public:
  // `app` outlives the controller (its runtime, its events, its state).
  explicit GatewayController(shell::App& app);
  ~GatewayController() override;

  // The runner the broker sessions hand their commands to; set once by the application.
  void set_command_runner(std::shared_ptr<RemoteCommandRunner> runner);
  void set_session_settings(GatewaySessionSettings settings);

  ports::GatewayStateView state_snapshot() override;
  Result<ports::GatewayStateView> set_enabled(bool enabled,
                                              std::optional<records::stored::GatewayConfig> config) override;
  Status send_presence(Json payload) override;
  std::optional<Json> window_session_credentials(const std::optional<std::string>& window_label) override;
  void set_session_credentials(const std::optional<std::string>& window_label, std::optional<Json> credentials) override;
  std::vector<ports::GatewayProject> list_projects() override;

  // Mirrors one host-turn action to the remote device as the event "host_turn" {action, body};
  // dropped without a running session.
  void post_host_turn_bus_message(const std::string& action, const Json& body);

  // At exit: stops the session and forgets config, credentials and the command runner, without an
  // event.
  void reset();

  struct Inner;

 private:
  std::shared_ptr<Inner> inner_;
};

}  // namespace quorvex::gateway
