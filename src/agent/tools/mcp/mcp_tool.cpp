#include "agent/tools/mcp/mcp_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/mcp/mcp_call_results.h"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/mcp/mcp_arm.h"
#include "agent/tools/mcp/mcp_call_input.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// What an MCP call is restated with: its server and tool, each trimmed, when not blank.
struct McpRestatedArguments {
  std::string server;
  std::string tool;
};

const records::RecordDescription<McpRestatedArguments>& describe(records::Tag<McpRestatedArguments>) {
  using R = McpRestatedArguments;
  static const auto description = records::RecordDescription<R>("McpRestatedArguments")
                                      .defaulted("server", &R::server)
                                      .omit_when_empty()
                                      .defaulted("tool", &R::tool)
                                      .omit_when_empty();
  return description;
}

FiredToolCall mcp_restated_call(const ToolResult& result, const std::string& name) {
  const AnswerRecord<McpCallBody> call(result);
  const McpRestatedArguments arguments{trimmed(call->server), trimmed(call->tool)};
  return {fired_canonical_name_or(name, "mcp_call"), mint_wire_arguments(records::to_json_value(arguments)), false};
}

constexpr std::size_t kListedServerLabels = 3;

Json schema_without_servers() { return mcp_server_id_schema({}); }

constexpr std::string_view kMcpCallAliases[] = {"mcp.call", "mcp.use", "mcp.search"};

// Offered when some MCP server is configured and the turn is not restricted.
bool mcp_offered_with_servers(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.mcp_gate && !f.restricted;
}

constexpr ToolDeclaration kMcpTools[] = {
    {.name = "mcp_call",
     .description =
         "Call a tool on a configured MCP server. Pass the server id and tool name plus a JSON arguments object.",
     .aliases = kMcpCallAliases,
     .schema = &schema_without_servers,
     .schema_for_servers = &mcp_server_id_schema,
     .description_for_servers = &mcp_call_description,
     .offered = &mcp_offered_with_servers},
};

// An MCP call's receipt, failed or not: the server, the tool and how it went.
std::vector<RoundSummaryItem> mcp_receipt_lines(const ToolResult& result, bool) {
  return {mcp_summary_line(*AnswerRecord<McpCallBody>(result))};
}

}  // namespace

std::string mcp_call_description(std::string_view row_description,
                                 std::span<const records::stored::McpServerPayload> servers) {
  std::vector<std::string> labels;
  for (const auto& server : servers) {
    std::string id = trimmed(server.id);
    if (id.empty()) continue;
    std::string name = server.name ? trimmed(*server.name) : std::string();
    labels.push_back(name.empty() ? std::move(id) : std::move(name));
  }
  if (labels.empty()) return std::string(row_description);
  std::string text = "User has available: ";
  const std::size_t shown = std::min(labels.size(), kListedServerLabels);
  for (std::size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : ", ") + labels[i];
  if (labels.size() > kListedServerLabels) text += " +" + std::to_string(labels.size() - kListedServerLabels);
  return text + ". Call discover for full details.";
}

const ToolFamily& mcp_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Mcp,
                                 .labels = {"mcp", "MCP Call", "MCP Call failed", "MCP Call stopped", "MCP Call"},
                                 .tools = kMcpTools,
                                 .arm = &one_call_arm<&execute_mcp_call>,
                                 .needs_folder = false,
                                 .batching = ToolBatching::kOneCall,
                                 .face = {ToolFaceStyle::kMcpTarget},
                                 .restated_call = &mcp_restated_call,
                                 .receipt_lines = &mcp_receipt_lines,
                                 .message_carries_content = true,
                                 .failure_heading = "MCP failed.",
                                 .read_in_answer = &read_in_answer_of<McpCallBody>};
  return family;
}

}  // namespace quorvex::tools
