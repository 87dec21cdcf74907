#include "llm/structured_completion.h"

#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"

namespace quorvex::llm {

namespace gate = records::turn_gate;

std::string structured_attempt_timeout_text(std::optional<std::string_view> endpoint,
                                            std::chrono::milliseconds limit) {
  return std::string(kProviderTimeoutPrefix) + std::string(provider_label(endpoint)) + " did not answer within " +
         limit_seconds_text(limit) + "s.";
}

Result<ParsedStructuredOutput<gate::BailoutReply>> parse_bailout_output(const Json& reply) {
  static const StructuredTextReader<gate::BailoutReply> read = [](std::string_view text) {
    return gate::read_bailout_json_reply(text);
  };
  return parse_structured_output(reply, read);
}

Result<ParsedStructuredOutput<gate::CondenseReply>> parse_condense_output(const Json& reply) {
  static const StructuredTextReader<gate::CondenseReply> read = [](std::string_view text) {
    return gate::read_reasoning_condense_json_reply(text);
  };
  return parse_structured_output(reply, read);
}

ProviderCall structured_provider_call(const StructuredCallInputs& inputs, bool stream) {
  const std::optional<std::string>& endpoint = inputs.endpoint;
  ProviderCall call;
  call.body = build_tool_call_request_body(inputs.model, inputs.messages, inputs.tool_name, inputs.schema,
                                           inputs.temperature, inputs.thread_id, uses_house_endpoint(endpoint),
                                           stream);
  call.api_key = inputs.api_key;
  call.referer = inputs.referer;
  call.title = inputs.title;
  call.thread_id = inputs.thread_id;
  call.cancel = inputs.cancel;
  call.endpoint = optional_chat_completions_url(endpoint);
  call.openrouter_url = inputs.openrouter_url;
  call.transfers = inputs.transfers;
  return call;
}

ChatOnceRequest structured_chat_once_request(const StructuredCallInputs& inputs) {
  return ChatOnceRequest{structured_provider_call(inputs, /*stream=*/false)};
}

std::string reply_model_or(const Json& reply, std::string_view requested) {
  if (reply.is_object()) {
    if (auto model = reply.find("model"); model != reply.end() && model->is_string()) return model->get<std::string>();
  }
  return std::string(requested);
}

std::string reply_finish_reason(const Json& reply) {
  static const Json::json_pointer kFinishReason("/choices/0/finish_reason");
  if (reply.is_object() && reply.contains(kFinishReason)) {
    const Json& reason = reply.at(kFinishReason);
    if (reason.is_string()) return reason.get<std::string>();
  }
  return "missing";
}

}  // namespace quorvex::llm
