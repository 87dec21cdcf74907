#include "agent/turn/rounds/tool_call_json_forms.h"

#include "agent/core/tool_wire_text.h"

namespace quorvex::turn {

std::vector<Json> render_transport_tool_calls_json(const std::vector<llm::ProviderToolCall>& calls) {
  std::vector<Json> rendered;
  rendered.reserve(calls.size());
  for (const llm::ProviderToolCall& call : calls) {
    rendered.push_back(Json{{"id", call.id},
                            {"type", "function"},
                            {"function", {{"name", call.function.name}, {"arguments", call.function.arguments}}}});
  }
  return rendered;
}

std::vector<Json> render_tool_calls_json(const std::vector<ExpandedToolCall>& calls) {
  std::vector<Json> rendered;
  rendered.reserve(calls.size());
  for (const ExpandedToolCall& call : calls) {
    rendered.push_back(Json{{"id", call.id},
                            {"name", call.name},
                            {"arguments", call.arguments},
                            {"transportToolCallId", call.transport_tool_call_id}});
  }
  return rendered;
}

std::vector<Json> render_bookend_tool_calls_json(const std::vector<ExpandedToolCall>& calls) {
  return render_tool_calls_json(calls);
}

llm::StreamedCompletion mint_inspect_tool_call(const TurnWorld& world, const std::vector<std::string>& paths,
                                               std::string assistant_text) {
  llm::ProviderToolCall call;
  call.id = std::string(kMintedInspectCallId);
  call.type = "function";
  call.function.name = "workspace_read_files";
  call.function.arguments = tools::render_json_value_text(Json{{"paths", paths}});
  llm::StreamedCompletion reply;
  reply.content = std::move(assistant_text);
  reply.tool_calls.push_back(std::move(call));
  reply.model = world.model;
  reply.finish_reason = "tool_calls";
  reply.request_body = Json::object();
  return reply;
}

}  // namespace quorvex::turn
