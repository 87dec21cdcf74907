#pragma once
// What the window's `gateway_` commands ask of Remote Control, without knowing the gateway. The
// application registers the gateway controller as managed state under this type.

#include <optional>
#include <string>
#include <vector>

#include "records/stored/gateway_config.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::ports {

// {enabled, status, tunnelId, error} as `gateway_get_state` answers it.
struct GatewayStateView {
  bool enabled = false;
  std::string status = "disabled";  // "disabled", "connecting", "online", "waiting", "error"
  std::optional<std::string> tunnel_id;
  std::optional<std::string> error;  // why the last attempt failed, until a session comes online
};

class GatewayControl {
 public:
  virtual ~GatewayControl() = default;
  virtual GatewayStateView state_snapshot() = 0;
  // Enabling needs a config with a non-blank tunnel id; a plain ws:// broker is refused unless it
  // is on this machine.
  virtual Result<GatewayStateView> set_enabled(bool enabled, std::optional<records::stored::GatewayConfig> config) = 0;
  // Queues one presence payload for the broker session.
  virtual Status send_presence(Json payload) = 0;
  // The window's own session credentials (label trimmed; blank is "main"), or none.
  virtual std::optional<Json> window_session_credentials(const std::optional<std::string>& window_label) = 0;
  // Stores (or, with none or null, removes) the window's credentials.
  virtual void set_session_credentials(const std::optional<std::string>& window_label, std::optional<Json> credentials) = 0;
  // The desk and side chats with a folder, as `gateway_list_projects` answers them (JSON array).
  virtual Json list_projects() = 0;
};

}  // namespace quorvex::ports
