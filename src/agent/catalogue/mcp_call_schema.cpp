#include "agent/catalogue/mcp_call_schema.h"

#include <algorithm>

#include "support/text.h"
#include "agent/catalogue/schema_shapes.h"

namespace quorvex::tools {

std::vector<std::string> usable_mcp_server_ids(std::span<const records::stored::McpServerPayload> servers) {
  std::vector<std::string> ids;
  for (const auto& server : servers) {
    std::string id = trimmed(server.id);
    if (id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    ids.push_back(std::move(id));
  }
  return ids;
}

Json mcp_server_id_schema(std::span<const records::stored::McpServerPayload> servers) {
  const std::vector<std::string> ids = usable_mcp_server_ids(servers);
  Json server;
  if (ids.empty()) {
    server = string_property("Configured MCP server id.");
  } else {
    std::string listed;
    for (const std::string& id : ids) listed += (listed.empty() ? "" : ", ") + id;
    server = string_property("Configured MCP server id. One of: " + listed + ".");
    server["enum"] = ids;
  }

  Json properties = Json::object();
  properties["server"] = std::move(server);
  properties["tool"] = string_property(
      "Exact tool name from that server's catalog, or \"discover\" to list tools on the given server id.");
  properties["arguments"] =
      free_object_property("JSON arguments object for the selected MCP tool. Pass {} when it takes none.");
  return object_schema(properties, {"server", "tool", "arguments"});
}

}  // namespace quorvex::tools
