#pragma once
// The quality gate's structured answer over a stream: the model is made to call
// "vantor_quality_gate", the reply streams through the caller's sink, and the gate reply is read
// from the completion's first tool-call arguments (else its content) through the structured reply
// reader (clean, whole text, JSON string, first JSON value). Attempts follow the shared retry rule.
//
// A reply that cannot be read, or one without a verdict, is a failed attempt: a gate that cannot
// be read never counts as "acceptable".

#include <memory>
#include <string>

#include "llm/provider_retry.h"
#include "llm/stream_chat.h"
#include "llm/stream_delta.h"
#include "llm/structured_completion.h"
#include "records/replies/gate_verdict.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::llm {

inline constexpr std::string_view kQualityGateToolName = "vantor_quality_gate";

struct StructuredToolInputs {
  StructuredCallInputs call;  // tool_name is normally kQualityGateToolName
  StreamDeltaSink sink;       // handed to the stream unchanged; may be empty
};

// The stream request of one attempt (streaming body, URL and dialect made anew).
StreamChatRequest structured_tool_stream_request(const StructuredToolInputs& inputs);

// The gate reply (with its verdict) out of one streamed completion, or the attempt's error text.
Result<StructuredCompletion<records::turn_gate::QualityGateReply>> read_quality_gate_completion(
    StreamedCompletion completion);

runtime::Task<Result<StructuredCompletion<records::turn_gate::QualityGateReply>>> structured_tool_completion(
    StructuredToolInputs inputs);

}  // namespace quorvex::llm
