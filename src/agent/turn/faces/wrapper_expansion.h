#pragma once
// The real calls a call of the multi-tool wrapper carries, as the face painter opens them up, and the
// faces painted for them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "agent/turn/faces/tool_call_face.h"

namespace quorvex::turn {

// One call a face is painted for: the face's id, the offered tool's wire name and the call's own arguments.
struct FaceCall {
  std::string id;
  std::string name;
  Json arguments = Json::object();
};

// The calls the wrapper's arguments name:
// the "action" of the arguments; else the elements of "actions" then "payloads" (by their action,
// toolName, tool or name text, else by their first member, in key order, named like a tool); else every
// member of the arguments named like a tool, in key order. With a member "actions" or "payloads" the ids
// are the call id, ":p" and the position from 1; otherwise each call keeps the wrapper's id.
std::vector<FaceCall> expand_wrapper_call(std::string_view call_id, const Json& arguments);

// paint_tool_call_face of each expanded call with its own id, name and arguments and the shared
// transport name, stream index and streamed byte count.
std::vector<ToolCallFace> paint_expanded_tool_calls(std::vector<FaceCall> calls,
                                                    std::string_view transport_name,
                                                    const std::optional<std::int64_t>& stream_index,
                                                    std::int64_t streamed_bytes);

}  // namespace quorvex::turn
