#pragma once
// The window's tool preferences of a turn (`wakeToolPrefs`) as a record, read once where the turn's
// request enters: the house switches, the OpenRouter-key and quality-gate flags, the analysis-service
// credentials kept beside them (`reriredaAuth`) and the MCP servers the turn may use (`mcpServers`).
// Each key is read in camelCase, then snake_case; a missing or wrongly typed member takes its
// default. Read it with read_loose_record<WakeToolPrefs> (loose_readers.h): a value that is no object
// reads as no preferences.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "records/stored/mcp_records.h"

namespace quorvex::records {

// The analysis service's credentials: each text under its camelCase key, then its snake_case one.
struct ReriredaAuth {
  std::optional<std::string> id_token;           // idToken
  std::optional<std::string> id_token_snake;     // id_token
  std::optional<std::string> desktop_api_base;   // desktopApiBase
  std::optional<std::string> desktop_api_base_snake;
};
const RecordDescription<ReriredaAuth>& describe(Tag<ReriredaAuth>);

// Each flag under its camelCase key, then its snake_case one, when it is a flag.
struct WakeToolPrefs {
  std::optional<bool> house_whiteboard;
  std::optional<bool> house_whiteboard_snake;
  std::optional<bool> house_snippets;
  std::optional<bool> house_snippets_snake;
  std::optional<bool> house_browser;
  std::optional<bool> house_browser_snake;
  std::optional<bool> has_open_router_key;
  std::optional<bool> has_open_router_key_snake;
  std::optional<bool> quality_gate_enabled;
  std::optional<bool> quality_gate_enabled_snake;
  // The credentials under the first present of reriredaAuth and rerireda_auth (empty when that is no
  // object).
  std::optional<ReriredaAuth> rerireda_auth;
  std::optional<ReriredaAuth> rerireda_auth_snake;
  // The servers under the first present of mcpServers and mcp_servers, in order: entries that do not
  // read, or whose id is blank, are left out, and a present value that is no list gives none. Each is
  // marked with the remote origin; the turn marks the servers it takes with its own.
  std::optional<std::vector<stored::McpServerPayload>> mcp_servers;
  std::optional<std::vector<stored::McpServerPayload>> mcp_servers_snake;
};
const RecordDescription<WakeToolPrefs>& describe(Tag<WakeToolPrefs>);

// The MCP servers of the preferences: those of the first present spelling, else none.
const std::vector<stored::McpServerPayload>& wake_mcp_servers(const WakeToolPrefs& preferences);

}  // namespace quorvex::records
