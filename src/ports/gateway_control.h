#pragma once
// What the window's `gateway_` commands ask of Remote Control, without knowing the gateway. The
// application registers the gateway controller as managed state under this type.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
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
// Every key written, tunnelId and error null when there is none.
void to_json(OrderedJson& out, const GatewayStateView& state);
const records::RecordDescription<GatewayStateView>& describe(records::Tag<GatewayStateView>);

// One chat a remote device can pick, as `gateway_list_projects` lists it.
struct GatewayProject {
  std::string chat_id;  // written as both id and chatId
  std::string window_label;
  std::string name;     // the thread's stored title, else the folder's last name
  std::string path;     // the chat's folder
  std::string kind;     // "desk" or "side"
  bool active = false;  // the focused window's desk
  bool running = false;
  double updated_at = 0;  // when the thread last changed (0 when unknown)
};
void to_json(OrderedJson& out, const GatewayProject& project);
const records::RecordDescription<GatewayProject>& describe(records::Tag<GatewayProject>);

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
  // The desk and side chats with a folder, as `gateway_list_projects` answers them.
  virtual std::vector<GatewayProject> list_projects() = 0;
};

}  // namespace quorvex::ports
