#pragma once
// MCP server records from the front end's side: the servers a host chat turn may use (with the
// tools each offers) and the input of an MCP setup job. All open records.
//
// A server entry can name a program to start (`command`, `args`, `env`), and the same entry
// arrives both from this device's own window and through the remote-control gateway. The entry
// therefore carries where it came from; that is set by the caller, never read from the JSON, so a
// remote device cannot claim to be the local window.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct McpToolInfo {
  std::string name;
  std::string description;
};
const RecordDescription<McpToolInfo>& describe(Tag<McpToolInfo>);

// Who handed us a server entry. Entries are untrusted until a caller says they are local.
enum class McpServerOrigin { kRemoteGateway, kLocalWindow };

struct McpServerPayload {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> transport;
  std::optional<std::string> command;
  std::optional<std::vector<std::string>> args;
  std::optional<std::string> url;
  std::optional<std::map<std::string, Json>> env;  // values kept as given; names in byte order
  std::vector<McpToolInfo> tools;
  McpServerOrigin origin = McpServerOrigin::kRemoteGateway;  // not part of the JSON form
};
const RecordDescription<McpServerPayload>& describe(Tag<McpServerPayload>);

// `vantor_mcp_setup_run` / `vantor_mcp_setup_start`, argument `input`: every field an optional text.
struct McpSetupRunInput {
  std::optional<std::string> openapi_url;
  std::optional<std::string> api_reference;
  std::optional<std::string> description;
  std::optional<std::string> docs_url;
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<std::string> notes;
  std::optional<std::string> llm_api_key;
  std::optional<std::string> llm_base_url;
  std::optional<std::string> llm_model;
};
const RecordDescription<McpSetupRunInput>& describe(Tag<McpSetupRunInput>);

Result<McpToolInfo> read_mcp_tool_info(const Json& value);
// The one-argument reader leaves the origin at kRemoteGateway.
Result<McpServerPayload> read_mcp_server_payload(const Json& value);
Result<McpServerPayload> read_mcp_server_payload(const Json& value, McpServerOrigin origin);
Result<McpSetupRunInput> read_mcp_setup_run_input(const Json& value);

// The servers configured in a host chat turn's settings object: the list under `mcpServers` (else
// `mcp_servers`) of the tool preferences under `wakeToolPrefs` (else `wake_tool_prefs`). A key that
// is present with a value of the wrong kind is not replaced by the other spelling. Entries that do
// not read, or whose id is blank, are skipped; the others keep their order, marked with `origin`.
std::vector<McpServerPayload> collect_turn_mcp_servers(const Json& turn_settings, McpServerOrigin origin);

}  // namespace quorvex::records::stored
