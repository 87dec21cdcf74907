#pragma once
// What every remote command handler is given, and the argument rules they share.
//
// A command's payload is read as records (remote_command_requests.h): the context every command
// carries, read once as the request is made, and the command's own keys. Each key is read as its
// field's type; a missing key or one of another type counts as absent, and the field's next spelling
// is tried (its key first, then its aliases in the order the description lists them); a required key
// absent in every spelling answers "<key> is required". Texts are used as given unless a command
// trims them.

#include <filesystem>
#include <string>
#include <string_view>

#include "gateway/broker_command.h"
#include "gateway/remote/remote_command_requests.h"
#include "ports/gateway_control.h"
#include "records/description.h"
#include "records/value_deserializer.h"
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
  RemoteCommandContext context;  // read once, before the type is looked at
  std::string target_window;     // from the context
  const Json& payload() const { return command.payload; }
};

// The request of `command`: its context read, and the window it is meant for.
RemoteRequest remote_request(shell::App& app, ports::GatewayControl& gateway, const BrokerCommand& command);

// The record `T` of a command's payload, by the rules above.
template <class T>
Result<T> read_remote_request(const Json& payload) {
  T out{};
  auto read_as = [&payload, &out](const auto& field, const std::string& key) {
    const Json* value = payload.is_object() ? find_member(payload, key) : nullptr;
    if (value == nullptr) return false;
    records::ValueDeserializer from(*value);
    return field.read(from, out).ok();
  };
  for (const auto& field : describe(records::Tag<T>{}).fields()) {
    bool read = read_as(field, field.key);
    for (std::size_t alias = 0; !read && alias < field.aliases.size(); ++alias) read = read_as(field, field.aliases[alias]);
    if (read) continue;
    if (field.presence == records::Presence::kRequired) return Err(field.key + " is required");
    field.fill_default(out);
  }
  return out;
}

// The window the context names when a window of exactly that label exists; else the focused window's.
std::string remote_target_window(shell::App& app, const RemoteCommandContext& context);

// True when the desktop registry has a window of exactly that label with a folder open.
bool window_has_open_project(shell::App& app, const std::string& window_label);

// Where file and brain commands act: the chat `threadId` names (its bound folders), or the folder
// `workspaceRootPath` names, which must be one of the folders open in the app's windows or bound
// to a chat.
Result<workspace::FolderScope> remote_folder_scope(shell::App& app, const RemoteCommandContext& context);
// The one folder of that scope: the chat's bound main folder, or the confined root.
Result<std::filesystem::path> remote_target_folder(shell::App& app, const RemoteCommandContext& context);

}  // namespace quorvex::gateway::remote
