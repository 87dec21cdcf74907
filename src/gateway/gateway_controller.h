#pragma once
// Remote control through the gateway broker: configuration, switch, status,
// the broker worker and the per-window session settings. Poisoning of its
// lock is a fatal internal error ("gateway controller lock").

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::gateway {

enum class GatewayStatus { Disabled, Connecting, Online, Waiting, Error };

// A running broker worker (the gateway's); stopping it ends its task.
class GatewayWorker {
 public:
  virtual ~GatewayWorker() = default;
  virtual void stop() = 0;
};

// State shared with the broker worker.
struct GatewayShared {
  NamedMutex<std::map<std::string, Json>> entries{"gateway shared lock"};
};

struct GatewayState {
  std::optional<Json> config;  // the remote-control configuration
  bool enabled = false;
  bool connected = false;
  GatewayStatus status = GatewayStatus::Disabled;
  std::unique_ptr<GatewayWorker> worker;
  std::map<std::string, Json> window_settings;  // window label -> session settings
};

class GatewayController {
 public:
  GatewayController();

  NamedMutex<GatewayState>& state() { return state_; }
  const std::shared_ptr<GatewayShared>& shared() const { return shared_; }

  // At exit: stops and drops the broker worker, empties the settings and
  // clears both flags.
  void reset();

 private:
  NamedMutex<GatewayState> state_;
  std::shared_ptr<GatewayShared> shared_;
};

std::shared_ptr<GatewayController> new_gateway_controller();

}  // namespace quorvex::gateway
