#include "agent/tools/mcp/mcp_call_results.h"

#include <vector>

#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/output_clipping.h"
#include "terminal/text_helpers.h"
#include "agent/core/tool_wire_text.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

std::string optional_trimmed(const std::optional<std::string>& text) { return text ? trimmed(*text) : ""; }

bool is_discovery(std::string_view mode, std::string_view tool) {
  return mode == kMcpModeDiscover || tool.empty() || ascii_lower(tool) == "discover";
}

// The call's target: "{server}.{tool}", or the tool alone without a server.
std::string call_target(const std::string& server, const std::string& tool) {
  return server.empty() ? tool : server + "." + tool;
}

// A tool's input schema as one line of compact JSON, without the name of the schema dialect it is
// written in; empty when it says nothing (none, {}, or an object type alone, with no properties). A
// long one is cut at kMaxCatalogSchemaBytes, on a character boundary, and "…" appended.
std::string schema_text(const Json& given) {
  Json schema = given;
  if (schema.is_object()) schema.erase("$schema");
  if (schema.is_object() && schema.contains("properties") && schema["properties"] == Json::object()) {
    schema.erase("properties");
  }
  if (schema.is_null() || schema == Json::object() || schema == Json{{"type", "object"}}) return "";
  std::string text = schema.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() <= kMaxCatalogSchemaBytes) return text;
  std::size_t cut = kMaxCatalogSchemaBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "\u2026";
}

}  // namespace

ToolResult mcp_call_observation(const ToolCall& call, std::string_view mode, std::string_view server,
                                std::string_view server_name, std::string_view tool, std::string_view content,
                                const std::optional<std::string>& error) {
  ToolResult result = tool_result_head(call, "mcp");
  result.body["mcpMode"] = std::string(mode);
  if (!server.empty()) result.body["server"] = std::string(server);
  if (!server_name.empty()) result.body["serverName"] = std::string(server_name);
  if (!tool.empty()) result.body["tool"] = std::string(tool);
  if (!content.empty()) result.body["content"] = std::string(content);
  if (error) result.body["error"] = *error;
  return result;
}

std::string render_mcp_server_catalog(const records::stored::McpServerPayload& server,
                                      std::span<const mcp::McpTool> tools) {
  const std::string id = trimmed(server.id);
  const std::string name = optional_trimmed(server.name);
  const std::string transport = optional_trimmed(server.transport);
  const std::string command = optional_trimmed(server.command);
  const std::string url = optional_trimmed(server.url);

  std::vector<std::string> lines;
  lines.push_back("# " + (name.empty() ? id : name) + " (`" + id + "`)");
  lines.push_back("Transport: " + (!transport.empty() ? transport : !url.empty() ? "http" : "stdio"));
  if (!command.empty()) {
    std::string args;
    if (server.args) {
      for (std::size_t i = 0; i < server.args->size(); ++i) args += (i == 0 ? "" : " ") + (*server.args)[i];
    }
    lines.push_back("Command: " + command + (args.empty() ? "" : " " + args));
  }
  if (!url.empty()) lines.push_back("URL: " + url);
  lines.emplace_back();
  if (tools.empty()) {
    lines.emplace_back("No tools listed yet. Call mcp_call with tool \"discover\" to populate this catalog.");
    return join_lines(lines);
  }
  lines.emplace_back("## Tools");
  for (const auto& tool : tools) {
    lines.push_back(trim_white_space(tool.description).empty()
                        ? "- `" + tool.name + "`"
                        : "- `" + tool.name + "`: " + tool.description);
    if (std::string input = schema_text(tool.input_schema); !input.empty()) lines.push_back("  input: " + input);
  }
  lines.emplace_back();
  lines.emplace_back(
      "Call `mcp_call` with this server id, the exact tool name, and a JSON `arguments` object that matches the "
      "tool's input.");
  return join_lines(lines);
}

std::string bound_mcp_result_text(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  std::string bounded = lines.size() > terminal::kClipHeadLines + terminal::kClipTailLines
                            ? terminal::clip_head_and_tail_lines(lines)
                            : std::string(text);
  const std::size_t characters = character_count(bounded);
  if (characters <= terminal::kClipMaxChars) return bounded;
  const std::size_t half = terminal::kClipMaxChars / 2;
  std::string clipped(first_chars(bounded, half));
  clipped += "\n[truncated " + std::to_string(characters - 2 * half) + " characters]\n";
  clipped += terminal::last_chars(bounded, half);
  return clipped;
}

summary::McpCall mcp_summary_line(const Json& result) {
  const std::string error = string_member(result, "error");
  const std::string mode = string_member(result, "mcpMode");
  const std::string server = string_member(result, "server");
  const std::string tool = string_member(result, "tool");
  const bool discovery = is_discovery(mode, tool);

  summary::McpCall line;
  line.detail_level = kToolResultDetailLevel;
  if (!error.empty()) {
    line.failed = true;
    line.detail = error;
    if (discovery) {
      line.text = server.empty() ? "MCP discovery failed" : "MCP discovery failed: " + server;
    } else {
      line.text = "MCP failed: " + call_target(server, tool);
    }
    return line;
  }
  line.detail = string_member(result, "content");
  if (line.detail.empty()) line.detail = string_member(result, "displayResult");
  if (discovery) {
    line.text = server.empty() ? "Discovered MCP" : "Discovered MCP: " + server;
  } else {
    line.text = "Called MCP: " + call_target(server, tool);
  }
  return line;
}

ToolReceiptDetails mcp_receipt_details(const Json& result, std::string_view tool_name) {
  Json arguments = Json::object();
  if (std::string server = string_member(result, "server"); !server.empty()) arguments["server"] = server;
  if (std::string tool = string_member(result, "tool"); !tool.empty()) arguments["tool"] = tool;
  return {receipt_tool_name(tool_name, "mcp_call"), mint_wire_arguments(arguments), false};
}

}  // namespace quorvex::tools
