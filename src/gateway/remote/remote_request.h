#pragma once
// What every remote command handler is given, and the argument rules they share.
//
// An argument is a key of the payload object whose value has the expected JSON type; a missing
// key or one of another type counts as absent and the next alias is tried (camelCase first, then
// snake_case). Texts are used as given unless a command trims them.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "gateway/broker_command.h"
#include "ports/gateway_control.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/scoped_file_ops.h"

namespace quorvex::shell {
class App;
}

namespace quorvex::gateway::remote {

inline constexpr std::string_view kNoOpenProject = "Remote Control can only target an open project folder.";

struct RemoteRequest {
  shell::App& app;
  ports::GatewayControl& gateway;
  const BrokerCommand& command;
  std::string target_window;  // computed once, before the type is looked at
  const Json& payload() const { return command.payload; }
};

// The first key of `keys` whose value is a JSON text.
std::optional<std::string> payload_text(const Json& payload, std::initializer_list<std::string_view> keys);

// `windowLabel`, `window_label` or `terminalOwner.windowLabel` when a window of exactly that label
// exists; else the focused window's label.
std::string remote_target_window(shell::App& app, const Json& payload);

// True when the desktop registry has a window of exactly that label with a folder open.
bool window_has_open_project(shell::App& app, const std::string& window_label);

// Where file and brain commands act: the chat `threadId` names (its bound folders), or the folder
// `workspaceRootPath` names, which must be one of the folders open in the app's windows or bound
// to a chat.
Result<workspace::FolderScope> remote_folder_scope(shell::App& app, const Json& payload);
// The one folder of that scope: the chat's bound main folder, or the confined root.
Result<std::filesystem::path> remote_target_folder(shell::App& app, const Json& payload);

}  // namespace quorvex::gateway::remote
