#include "agent/tools/mcp/mcp_call_input.h"

#include <algorithm>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

constexpr const char* kServerText = "Configured MCP server id.";

// The input's description; `server_text` explains the server.
records::RecordDescription<McpCallInput> call_description(std::string server_text) {
  using R = McpCallInput;
  using records::Presence;
  return records::RecordDescription<R>("McpCallInput")
      .field("server", &R::server, Presence::kDefaulted, read_trimmed_text_or_empty)
      .offered_required()
      .explained(std::move(server_text))
      .field("tool", &R::tool, Presence::kDefaulted, read_trimmed_text_or_empty)
      .offered_required()
      .explained("Exact tool name from that server's catalog, or \"discover\" to list tools on the given server id.")
      .field("arguments", &R::arguments, Presence::kDefaulted, read_object_or_none)
      .offered_required()
      .explained("JSON arguments object for the selected MCP tool. Pass {} when it takes none.");
}

}  // namespace

const records::RecordDescription<McpCallInput>& describe(records::Tag<McpCallInput>) {
  static const auto description = call_description(kServerText);
  return description;
}

McpCallInput read_mcp_call_input(const Json& arguments) {
  Result<McpCallInput> input = read_tool_input<McpCallInput>(arguments);
  return input.ok() ? std::move(input).value() : McpCallInput{};
}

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
  if (ids.empty()) return records::json_schema(describe(records::Tag<McpCallInput>{}));
  std::string listed;
  for (const std::string& id : ids) listed += (listed.empty() ? "" : ", ") + id;
  Json schema = records::json_schema(call_description(std::string(kServerText) + " One of: " + listed + "."));
  // The servers are the turn's own, so the record's description cannot name them.
  schema["properties"]["server"]["enum"] = ids;
  return schema;
}

}  // namespace quorvex::tools
