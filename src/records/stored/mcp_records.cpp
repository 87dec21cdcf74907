#include "records/stored/mcp_records.h"

#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::records::stored {

const RecordDescription<McpToolInfo>& describe(Tag<McpToolInfo>) {
  static const auto description = RecordDescription<McpToolInfo>("McpToolInfo")
                                      .required("name", &McpToolInfo::name)
                                      .required("description", &McpToolInfo::description);
  return description;
}

const RecordDescription<McpServerPayload>& describe(Tag<McpServerPayload>) {
  using R = McpServerPayload;
  static const auto description = RecordDescription<R>("McpServerPayload")
                                      .required("id", &R::id)
                                      .optional("name", &R::name)
                                      .optional("transport", &R::transport)
                                      .optional("command", &R::command)
                                      .optional("args", &R::args)
                                      .optional("url", &R::url)
                                      .optional("env", &R::env)
                                      .defaulted("tools", &R::tools);
  return description;
}

const RecordDescription<McpSetupRunInput>& describe(Tag<McpSetupRunInput>) {
  using R = McpSetupRunInput;
  static const auto description = RecordDescription<R>("McpSetupRunInput")
                                      .optional("openapiUrl", &R::openapi_url)
                                      .optional("apiReference", &R::api_reference)
                                      .optional("description", &R::description)
                                      .optional("docsUrl", &R::docs_url)
                                      .optional("name", &R::name)
                                      .optional("id", &R::id)
                                      .optional("notes", &R::notes)
                                      .optional("llmApiKey", &R::llm_api_key)
                                      .optional("llmBaseUrl", &R::llm_base_url)
                                      .optional("llmModel", &R::llm_model);
  return description;
}

Result<McpToolInfo> read_mcp_tool_info(const Json& value) { return read_from_value<McpToolInfo>(value); }

Result<McpServerPayload> read_mcp_server_payload(const Json& value) {
  return read_from_value<McpServerPayload>(value);
}

Result<McpServerPayload> read_mcp_server_payload(const Json& value, McpServerOrigin origin) {
  auto payload = read_from_value<McpServerPayload>(value);
  if (payload.ok()) payload->origin = origin;
  return payload;
}

Result<McpSetupRunInput> read_mcp_setup_run_input(const Json& value) {
  return read_from_value<McpSetupRunInput>(value);
}

namespace {

// The value under `key`, else under `fallback`; a present key wins whatever its value.
const Json* member_or(const Json& object, const char* key, const char* fallback) {
  if (!object.is_object()) return nullptr;
  if (auto found = object.find(key); found != object.end()) return &*found;
  if (auto found = object.find(fallback); found != object.end()) return &*found;
  return nullptr;
}

}  // namespace

std::vector<McpServerPayload> collect_turn_mcp_servers(const Json& turn_settings, McpServerOrigin origin) {
  std::vector<McpServerPayload> servers;
  const Json* prefs = member_or(turn_settings, "wakeToolPrefs", "wake_tool_prefs");
  if (prefs == nullptr) return servers;
  const Json* list = member_or(*prefs, "mcpServers", "mcp_servers");
  if (list == nullptr || !list->is_array()) return servers;
  for (const auto& entry : *list) {
    auto server = read_mcp_server_payload(entry, origin);
    if (!server.ok() || trim_white_space(server->id).empty()) continue;
    servers.push_back(std::move(*server));
  }
  return servers;
}

}  // namespace quorvex::records::stored
