#include "agent/tools/mcp/mcp_call_results.h"

#include <vector>

#include "agent/core/result_outcome.h"
#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/output_clipping.h"
#include "terminal/text_helpers.h"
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

const records::RecordDescription<McpCallBody>& describe(records::Tag<McpCallBody>) {
  using R = McpCallBody;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("McpCallBody")
          .field("mcpMode", &R::mode, Presence::kDefaulted, read_text_or_empty)
          .field("server", &R::server, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("serverName", &R::server_name, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("tool", &R::tool, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("content", &R::content, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
          .omit_when_absent()
          .field("displayResult", &R::display_result, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty();
  return description;
}

ToolResult mcp_call_observation(const ToolCall& call, std::string_view mode, std::string_view server,
                                std::string_view server_name, std::string_view tool, std::string_view content,
                                const std::optional<std::string>& error) {
  ToolResult result = tool_result_head(call, "mcp");
  McpCallBody body{std::string(mode), std::string(server), std::string(server_name), std::string(tool), std::string(content),
                   error, {}};
  result.body = records::to_json_value(body);
  const ResultOutcome outcome{.error = trimmed(body.error.value_or(std::string())),
                              .content = trimmed(body.content),
                              .display_result = trimmed(body.display_result)};
  result.answer = make_tool_answer(std::move(body), outcome);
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

summary::McpCall mcp_summary_line(const McpCallBody& result) {
  const std::string error = optional_trimmed(result.error);
  const std::string mode = trimmed(result.mode);
  const std::string server = trimmed(result.server);
  const std::string tool = trimmed(result.tool);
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
  line.detail = trimmed(result.content);
  if (line.detail.empty()) line.detail = trimmed(result.display_result);
  if (discovery) {
    line.text = server.empty() ? "Discovered MCP" : "Discovered MCP: " + server;
  } else {
    line.text = "Called MCP: " + call_target(server, tool);
  }
  return line;
}

}  // namespace quorvex::tools
