#include "agent/turn/rounds/tool_call_json_forms.h"

#include "agent/core/tool_wire_text.h"
#include "agent/tools/desktop_tool_executor.h"

namespace quorvex::turn {

const records::RecordDescription<TransportCallFunction>& describe(records::Tag<TransportCallFunction>) {
  static const auto description = records::RecordDescription<TransportCallFunction>("TransportCallFunction")
                                      .required("name", &TransportCallFunction::name)
                                      .required("arguments", &TransportCallFunction::arguments);
  return description;
}

const records::RecordDescription<TransportToolCallForm>& describe(records::Tag<TransportToolCallForm>) {
  static const auto description = records::RecordDescription<TransportToolCallForm>("TransportToolCallForm")
                                      .required("id", &TransportToolCallForm::id)
                                      .required("type", &TransportToolCallForm::type)
                                      .required("function", &TransportToolCallForm::function);
  return description;
}

std::vector<TransportToolCallForm> transport_tool_call_forms(const std::vector<llm::ProviderToolCall>& calls) {
  std::vector<TransportToolCallForm> forms;
  forms.reserve(calls.size());
  for (const llm::ProviderToolCall& call : calls) {
    forms.push_back({call.id, "function", {call.function.name, call.function.arguments}});
  }
  return forms;
}

llm::StreamedCompletion mint_inspect_tool_call(const TurnWorld& world, const std::vector<std::string>& paths,
                                               std::string assistant_text) {
  llm::ProviderToolCall call;
  call.id = std::string(kMintedInspectCallId);
  call.type = "function";
  call.function.name = std::string(tools::paths_read_tool_name());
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
