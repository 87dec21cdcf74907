#pragma once
// The tool-call face: the short live picture the window shows of a tool call while it streams and when
// the finished call is announced: its kind, a label, the files it touches, the questions a research
// call asks, the command a terminal call runs or the MCP server it calls. Every face is "running"; how
// the call ended is told later by its receipt.

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/json.h"

namespace quorvex::turn {

// {id, type "tool", kind "tool", wireKind, role "assistant", name, status "running", args (summarised),
//  label, files, announce true, metadata, observation (file edits, terminal_run, mcp_call and the research
//  kinds only)}. `arguments` are those face_arguments_for_tool gives; the stream index is copied as given
// into the metadata; the streamed byte count goes to the mutation flight face of a file-edit call.
Json paint_tool_call_face(std::string_view call_id, std::string_view transport_name,
                          std::string_view tool_name, const Json& arguments,
                          const std::optional<Json>& stream_index, std::int64_t streamed_bytes);

}  // namespace quorvex::turn
