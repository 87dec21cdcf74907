#pragma once
// The one way a mise-en-place pass asks the model for a structured record: a one-shot request that
// forces a single function tool (named by the pass's agent id, its parameters the pass's schema),
// made at most three times 0.75 s apart with every attempt bounded in time, the reply read into the
// pass's record. run_mise_structured_call also reports the call on the job's wake list: a record
// with result "running" before the first attempt and the same record finished ("ok", "failed" or
// "cancelled") after the last, so the sink sees exactly two copies per call.
//
// Passes that keep wake records of their own use mise_structured_attempts (the attempts alone) and
// file one finished record with record_mise_call_wake or record_failed_mise_wake.
//
//   Result<WorldReconTruth> truth = co_await run_mise_structured_call<WorldReconTruth>(context, request,
//                                                                          read_keeper1_out_reply,
//                                                                          keeper1_out_json);

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/provider_chat_message.h"
#include "llm/structured_completion.h"
#include "llm/structured_output.h"
#include "orchestrator/mise/mise_call.h"
#include "orchestrator/table/wake_record.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::mise {

// What one pass sends.
struct MiseStructuredRequest {
  std::string agent_id;  // identifies the call; also the forced tool's name
  std::string actor;     // the wake records' actor
  std::vector<llm::ProviderChatMessage> messages;
  Json schema;
  double temperature = 0.0;
};

using MiseClock = std::chrono::steady_clock;

// What the attempts of one call send.
llm::StructuredCallInputs mise_structured_inputs(const MiseCallContext& context, const MiseStructuredRequest& request);

// The request messages as a wake record holds them ({"role", "content"}).
std::vector<Json> mise_wake_messages(const std::vector<llm::ProviderChatMessage>& messages);

// A call's success as its wake record shows it.
struct MiseCallSuccess {
  std::optional<Json> structured_output;  // none when the record has no JSON form
  std::string served_model;
  std::string raw_text;
  std::string reasoning;
  llm::LlmUsage usage;
};

// A new record with result "running", the requested model and a copy of the messages; a copy goes to
// the sink.
orchestrator::table::WakeRecord start_mise_wake(const MiseCallContext& context, std::string_view actor,
                                      const std::vector<llm::ProviderChatMessage>& messages);
// Completes the started record as a success and hands it to the sink.
void finish_mise_wake_ok(orchestrator::table::WakeRecord record, const MiseCallSuccess& success,
                         const std::vector<llm::ProviderChatMessage>& messages, const MiseCallContext& context,
                         MiseClock::time_point started);
// Completes the started record as a failure ("cancelled" when the text is exactly "stopped") and
// hands it to the sink.
void finish_mise_wake_failed(orchestrator::table::WakeRecord record, std::string_view error, const MiseCallContext& context,
                             MiseClock::time_point started);

// One finished record made when the call has ended (stamped then), for passes without a running
// record: a success, or a failure with the pass's error text.
void record_mise_call_wake(const MiseCallContext& context, std::string_view actor, const MiseCallSuccess& success,
                           const std::vector<llm::ProviderChatMessage>& messages, MiseClock::time_point started);
void record_failed_mise_wake(const MiseCallContext& context, std::string_view actor,
                             const std::vector<llm::ProviderChatMessage>& messages, std::string_view error,
                             MiseClock::time_point started);

template <class T>
using MiseRecordJson = std::function<Json(const T&)>;

// The success of a call as its record shows it.
template <class T>
MiseCallSuccess mise_call_success(const llm::StructuredCompletion<T>& done, const MiseRecordJson<T>& to_json) {
  MiseCallSuccess success;
  if (to_json) success.structured_output = to_json(done.reply);
  success.served_model = done.model;
  success.raw_text = done.raw_text;
  success.reasoning = done.reasoning;
  success.usage = done.usage;
  return success;
}

// The attempts alone: the record with the served model, raw text, reasoning and usage, or the last
// error text ("stopped" once the job's token fired).
template <class T>
runtime::Task<Result<llm::StructuredCompletion<T>>> mise_structured_attempts(const MiseCallContext& context,
                                                                             const MiseStructuredRequest& request,
                                                                             llm::StructuredTextReader<T> read) {
  llm::StructuredOutputParser<T> parse = [read = std::move(read)](const Json& reply) {
    return llm::parse_structured_output<T>(reply, read);
  };
  co_return co_await llm::bounded_structured_json_completion<T>(mise_structured_inputs(context, request),
                                                                std::move(parse));
}

// The attempts between a running and a finished wake record; the record or the error text.
template <class T>
runtime::Task<Result<T>> run_mise_structured_call(MiseCallContext context, MiseStructuredRequest request,
                                                  llm::StructuredTextReader<T> read, MiseRecordJson<T> to_json) {
  const MiseClock::time_point started = MiseClock::now();
  orchestrator::table::WakeRecord record = start_mise_wake(context, request.actor, request.messages);
  Result<llm::StructuredCompletion<T>> done =
      co_await mise_structured_attempts<T>(context, request, std::move(read));
  if (!done.ok()) {
    finish_mise_wake_failed(std::move(record), done.error(), context, started);
    co_return Err(done.error());
  }
  finish_mise_wake_ok(std::move(record), mise_call_success<T>(*done, to_json), request.messages, context, started);
  co_return std::move(done->reply);
}

}  // namespace quorvex::orchestrator::mise
