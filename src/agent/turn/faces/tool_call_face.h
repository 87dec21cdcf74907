#pragma once
// The tool-call face: the short live picture the window shows of a tool call while it streams and when
// the finished call is announced: its kind, a label, the files it touches, the questions a research
// call asks, the command a terminal call runs or the MCP server it calls. Every face is "running"; how
// the call ended is told later by its receipt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/file_edits/flight/edit_flight_face.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::turn {

// The face's metadata: the call's ids and wire kind, which start flag the stream set, the stream index
// and, for a file-edit call, the ids of its edit flight.
struct ToolCallFaceMetadata {
  std::string transport_provider_tool_call_id;
  std::string provider_tool_call_id;
  std::string wire_kind;
  std::optional<std::string> transport_tool_name;
  bool streamed_semantic_tool_start = false;
  bool streamed_tool_start = false;
  std::optional<std::int64_t> stream_index;
  std::optional<bool> micro_mutation;
  std::optional<bool> workspace_runtime;
  std::optional<bool> planned_mutation_flow;
  std::optional<std::string> ui_invocation_id;
  std::optional<std::string> mutation_flight_id;
};

const records::RecordDescription<ToolCallFaceMetadata>& describe(records::Tag<ToolCallFaceMetadata>);

// {id, type "tool", kind "tool", wireKind, role "assistant", name, status "running", args (summarised),
//  label, files, announce true, metadata, observation (file edits, terminal_run, mcp_call and the research
//  kinds only)}.
struct ToolCallFace {
  std::string id;
  std::string type = "tool";
  std::string kind = "tool";
  std::string wire_kind;
  std::string role = "assistant";
  std::string name;
  std::string status = "running";
  Json args;
  std::string label;
  std::vector<tools::EditFlightFile> files;  // a file edit's: those of its edit flight
  bool announce = true;
  ToolCallFaceMetadata metadata;
  std::optional<Json> observation;
  // Not written: what makes two faces of one id the same to the window (name, label, files, research
  // questions and MCP target; a terminal command is no part of it, so a streaming command is not
  // repainted).
  std::string repaint_signature;
};

const records::RecordDescription<ToolCallFace>& describe(records::Tag<ToolCallFace>);

// The face of a call. `arguments` are those face_arguments_for_tool gives; the stream index is copied
// as given into the metadata; the streamed byte count goes to the mutation flight face of a file-edit
// call.
ToolCallFace paint_tool_call_face(std::string_view call_id, std::string_view transport_name,
                                  std::string_view tool_name, Json arguments,
                                  const std::optional<std::int64_t>& stream_index, std::int64_t streamed_bytes);

}  // namespace quorvex::turn
