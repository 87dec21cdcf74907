#include "records/stored/wake_tool_prefs.h"

#include <utility>

#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::records {
namespace {

// The servers of the value when it is a list, else none; present either way.
ReadStatus read_mcp_servers_when_present(Deserializer& from,
                                         std::optional<std::vector<stored::McpServerPayload>>& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out.emplace();
  if (!value.is_array()) return {};
  for (const Json& entry : value) {
    auto server = stored::read_mcp_server_payload(entry, stored::McpServerOrigin::kRemoteGateway);
    if (!server.ok() || trim_white_space(server->id).empty()) continue;
    out->push_back(std::move(server).value());
  }
  return {};
}

}  // namespace

const RecordDescription<ReriredaAuth>& describe(Tag<ReriredaAuth>) {
  using R = ReriredaAuth;
  static const auto description =
      RecordDescription<R>("ReriredaAuth")
          .field("idToken", &R::id_token, Presence::kDefaulted, read_text_when_text)
          .field("id_token", &R::id_token_snake, Presence::kDefaulted, read_text_when_text)
          .field("desktopApiBase", &R::desktop_api_base, Presence::kDefaulted, read_text_when_text)
          .field("desktop_api_base", &R::desktop_api_base_snake, Presence::kDefaulted, read_text_when_text);
  return description;
}

const RecordDescription<WakeToolPrefs>& describe(Tag<WakeToolPrefs>) {
  using R = WakeToolPrefs;
  static const auto description =
      RecordDescription<R>("WakeToolPrefs")
          .field("houseWhiteboard", &R::house_whiteboard, Presence::kDefaulted, read_flag_when_flag)
          .field("house_whiteboard", &R::house_whiteboard_snake, Presence::kDefaulted, read_flag_when_flag)
          .field("houseSnippets", &R::house_snippets, Presence::kDefaulted, read_flag_when_flag)
          .field("house_snippets", &R::house_snippets_snake, Presence::kDefaulted, read_flag_when_flag)
          .field("houseBrowser", &R::house_browser, Presence::kDefaulted, read_flag_when_flag)
          .field("house_browser", &R::house_browser_snake, Presence::kDefaulted, read_flag_when_flag)
          .field("hasOpenRouterKey", &R::has_open_router_key, Presence::kDefaulted, read_flag_when_flag)
          .field("has_open_router_key", &R::has_open_router_key_snake, Presence::kDefaulted, read_flag_when_flag)
          .field("qualityGateEnabled", &R::quality_gate_enabled, Presence::kDefaulted, read_flag_when_flag)
          .field("quality_gate_enabled", &R::quality_gate_enabled_snake, Presence::kDefaulted, read_flag_when_flag)
          .field("reriredaAuth", &R::rerireda_auth, Presence::kDefaulted,
                 read_record_or_empty_when_present<ReriredaAuth>)
          .field("rerireda_auth", &R::rerireda_auth_snake, Presence::kDefaulted,
                 read_record_or_empty_when_present<ReriredaAuth>)
          .field("mcpServers", &R::mcp_servers, Presence::kDefaulted, read_mcp_servers_when_present)
          .field("mcp_servers", &R::mcp_servers_snake, Presence::kDefaulted, read_mcp_servers_when_present);
  return description;
}

const std::vector<stored::McpServerPayload>& wake_mcp_servers(const WakeToolPrefs& preferences) {
  static const std::vector<stored::McpServerPayload> kNone;
  if (preferences.mcp_servers) return *preferences.mcp_servers;
  return preferences.mcp_servers_snake ? *preferences.mcp_servers_snake : kNone;
}

}  // namespace quorvex::records
