#include "llm/forced_tool_completion.h"

#include <functional>
#include <optional>
#include <utility>

#include "llm/provider_settings.h"
#include "llm/reply_readers.h"
#include "llm/request_body.h"

namespace quorvex::llm {

namespace gate = records::turn_gate;
using GateCompletion = StructuredCompletion<gate::QualityGateReply>;

namespace {

runtime::Task<Result<GateCompletion>> structured_tool_attempt(std::shared_ptr<const StructuredToolInputs> inputs) {
  StreamChatRequest request = structured_tool_stream_request(*inputs);
  Result<StreamedCompletion> streamed = co_await openrouter_stream_chat(std::move(request));
  if (!streamed.ok()) co_return Err(streamed.error());
  co_return read_quality_gate_completion(std::move(streamed).value());
}

}  // namespace

StreamChatRequest structured_tool_stream_request(const StructuredToolInputs& inputs) {
  StreamChatRequest request{structured_provider_call(inputs.call, /*stream=*/true)};
  request.model = inputs.call.model;
  request.sink = inputs.sink;
  return request;
}

Result<GateCompletion> read_quality_gate_completion(StreamedCompletion completion) {
  std::optional<std::string> text = streamed_structured_text(completion);
  if (!text) {
    return Err("provider returned no structured response (finish_reason=" + completion.finish_reason + ")");
  }
  Result<gate::QualityGateReply> reply = gate::read_quality_gate_verdict_reply(*text);
  if (!reply.ok()) {
    return Err("invalid structured output: " + reply.error() + " (" + std::to_string(text->size()) +
               " bytes, finish_reason=" + completion.finish_reason + ")");
  }
  return GateCompletion{std::move(reply).value(), std::move(*text), std::move(completion.model),
                        std::move(completion.reasoning), completion.usage};
}

runtime::Task<Result<GateCompletion>> structured_tool_completion(StructuredToolInputs inputs) {
  auto shared = std::make_shared<const StructuredToolInputs>(std::move(inputs));
  std::function<runtime::Task<Result<GateCompletion>>(int)> attempt = [shared](int) {
    return structured_tool_attempt(shared);
  };
  co_return co_await run_provider_attempts<GateCompletion>(shared->call.cancel, shared->call.retry,
                                                          std::move(attempt));
}

}  // namespace quorvex::llm
