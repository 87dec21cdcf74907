#pragma once
// The texts and records around one `mcp_call`: the tool result the model reads (its body a record
// written once), the catalogue of a server that a discover returns, the summary line of the round's
// receipt and the fire receipt's details, both from the body read back.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mcp/mcp_tool.h"
#include "records/description.h"
#include "records/stored/mcp_records.h"
#include "agent/core/round_summary_item.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

inline constexpr std::string_view kMcpModeCall = "call";
inline constexpr std::string_view kMcpModeDiscover = "discover";

// The body of an `mcp` result: `mcpMode`; `server`, `serverName`, `tool` and `content` only when not
// empty (no trimming); `error` whenever one is given, even an empty one. Read back loosely (a value
// that is no text reads as empty, or as no error), with `displayResult`, which older results hold.
struct McpCallBody {
  std::string mode;  // `mcpMode`
  std::string server;
  std::string server_name;  // `serverName`
  std::string tool;
  std::string content;
  std::optional<std::string> error;
  std::string display_result;  // `displayResult`, only read
  bool operator==(const McpCallBody&) const = default;
};
const records::RecordDescription<McpCallBody>& describe(records::Tag<McpCallBody>);

// The head of the call, `wireKind` "mcp", and the body above; its answer the body.
ToolResult mcp_call_observation(const ToolCall& call, std::string_view mode, std::string_view server,
                                std::string_view server_name, std::string_view tool, std::string_view content,
                                const std::optional<std::string>& error);

// The catalogue of one server: a heading with its name and id, its transport, command and address, and
// the listed tools, each with the input its arguments must match (or a line saying none are listed
// yet). Lines joined by "\n".
std::string render_mcp_server_catalog(const records::stored::McpServerPayload& server,
                                      std::span<const mcp::McpTool> tools);

// At most this many bytes of one tool's input schema are shown in the catalogue ("…" marks a cut).
inline constexpr std::size_t kMaxCatalogSchemaBytes = 4000;

// A tool's result as the agent reads it, bounded as terminal output is (terminal/output_clipping.h):
// more than 120 lines become the first 60, "[truncated N lines]" and the last 60; a text still longer
// than 12000 characters keeps its first and last 6000 with "\n[truncated N characters]\n" between.
std::string bound_mcp_result_text(std::string_view text);

// The outcome line of an `mcp` result: failed with the error as detail when the error is not blank, else
// the call or discovery with its content (or `displayResult`) as detail; texts trimmed.
summary::McpCall mcp_summary_line(const McpCallBody& result);

}  // namespace quorvex::tools
