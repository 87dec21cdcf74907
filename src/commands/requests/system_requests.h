#pragma once
// The requests of the system, audio, gateway, file policy and MCP commands that read more than
// one argument.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/core/command_request.h"
#include "records/session_credentials.h"
#include "records/stored/gateway_config.h"
#include "records/stored/workspace_requests.h"
#include "support/json.h"

namespace quorvex::commands {

// vantor_open_path_in_terminal: `command` is run in the terminal when given.
struct OpenPathInTerminalArgs {
  std::string path;
  std::optional<std::string> command;
};
constexpr auto describe_args(ArgsTag<OpenPathInTerminalArgs>) {
  using R = OpenPathInTerminalArgs;
  return arg_fields(arg_field("path", &R::path), arg_field("command", &R::command));
}

// vantor_open_path_in_editor: the first editor found when `editorId` is left out.
struct OpenPathInEditorArgs {
  std::string path;
  std::optional<std::string> editor_id;
};
constexpr auto describe_args(ArgsTag<OpenPathInEditorArgs>) {
  using R = OpenPathInEditorArgs;
  return arg_fields(arg_field("path", &R::path), arg_field("editorId", &R::editor_id));
}

// vantor_native_audio_start_recording
struct StartRecordingArgs {
  std::string api_key;
  std::string model;
  std::optional<std::string> endpoint;
};
constexpr auto describe_args(ArgsTag<StartRecordingArgs>) {
  using R = StartRecordingArgs;
  return arg_fields(arg_field("apiKey", &R::api_key), arg_field("model", &R::model),
                    arg_field("endpoint", &R::endpoint));
}

// vantor_native_audio_claim_chunk
struct ClaimChunkArgs {
  std::string session_id;
  std::uint32_t sequence = 0;
};
constexpr auto describe_args(ArgsTag<ClaimChunkArgs>) {
  using R = ClaimChunkArgs;
  return arg_fields(arg_field("sessionId", &R::session_id), arg_field("sequence", &R::sequence));
}

// gateway_set_session_credentials: none removes the window's settings.
struct SessionCredentialsArgs {
  std::optional<records::SessionCredentials> credentials;
  std::optional<std::string> window_label;
};
constexpr auto describe_args(ArgsTag<SessionCredentialsArgs>) {
  using R = SessionCredentialsArgs;
  return arg_fields(arg_field("credentials", &R::credentials), arg_field("windowLabel", &R::window_label));
}

// gateway_set_enabled: enabling needs `config`.
struct GatewayEnabledArgs {
  bool enabled = false;
  std::optional<records::stored::GatewayConfig> config;
};
constexpr auto describe_args(ArgsTag<GatewayEnabledArgs>) {
  using R = GatewayEnabledArgs;
  return arg_fields(arg_field("enabled", &R::enabled), arg_field("config", &R::config));
}

// vantor_set_ai_file_policy
struct AiFilePolicyArgs {
  std::string workspace_root_path;
  records::stored::AiFilePolicy policy;
};
constexpr auto describe_args(ArgsTag<AiFilePolicyArgs>) {
  using R = AiFilePolicyArgs;
  return arg_fields(arg_field("workspaceRootPath", &R::workspace_root_path), arg_field("policy", &R::policy));
}

// vantor_mcp_setup_store_secret
struct StoreSecretArgs {
  std::string server_id;
  std::string env_key;
  std::string value;
};
constexpr auto describe_args(ArgsTag<StoreSecretArgs>) {
  using R = StoreSecretArgs;
  return arg_fields(arg_field("serverId", &R::server_id), arg_field("envKey", &R::env_key),
                    arg_field("value", &R::value));
}

// vantor_mcp_setup_has_secret
struct SecretKeyArgs {
  std::string server_id;
  std::string env_key;
};
constexpr auto describe_args(ArgsTag<SecretKeyArgs>) {
  using R = SecretKeyArgs;
  return arg_fields(arg_field("serverId", &R::server_id), arg_field("envKey", &R::env_key));
}

}  // namespace quorvex::commands
