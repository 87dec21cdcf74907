#pragma once
// One structured answer from a model as a typed record. The model is made to call one named
// function whose parameters are the reply's schema; the one-shot reply is read with the use's
// parser, and failed attempts are retried by the shared rule (provider_retry.h): at most three
// requests, 0.75 s apart, none after "stopped" or a final provider error. Reader failures count as
// failed attempts and send a fresh request.
//
// Each attempt may be bounded (`attempt_time_limit`): an attempt the provider leaves unanswered
// that long fails with the time-out text, which is retried like any passing failure. Callers that
// must never hang use bounded_structured_json_completion, which bounds every attempt by
// kStructuredAttemptTimeLimit unless they chose a limit; callers may still bound the whole call with
// their own deadline (with_timeout), which drops the request in flight or the pause.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/chat_once.h"
#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/provider_retry.h"
#include "llm/reply_readers.h"
#include "llm/structured_output.h"
#include "records/replies/turn_gate_replies.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

// The longest one structured attempt may wait for its reply before it is given up as timed out.
inline constexpr std::chrono::milliseconds kStructuredAttemptTimeLimit{std::chrono::minutes(3)};

// "vantor.provider_timeout:<label> did not answer within <seconds>s."
std::string structured_attempt_timeout_text(std::optional<std::string_view> endpoint,
                                            std::chrono::milliseconds limit);

template <class T>
struct StructuredCompletion {
  T reply;
  std::string raw_text;  // the text the reply was read from
  std::string model;     // the reply's "model" when a string, else the requested model
  std::string reasoning;
  LlmUsage usage;
};

// What a structured call sends, the same for every attempt.
struct StructuredCallInputs {
  std::string api_key;
  std::string model;
  std::vector<ProviderChatMessage> messages;
  std::string tool_name;
  Json schema;  // sent as the forced function's parameters
  double temperature = 0.0;
  std::optional<std::string> endpoint;  // the endpoint's base URL; none: OpenRouter
  std::string thread_id;
  std::string referer;
  std::string title;
  runtime::CancellationToken cancel;
  ProviderRetryPolicy retry;
  std::optional<std::string> openrouter_url;  // none: the configured OpenRouter URL
  http::LoopClient transfers;                 // drives the exchanges
  // The longest one attempt waits for its reply; none: as long as the provider takes.
  std::optional<std::chrono::milliseconds> attempt_time_limit;
};

// Reads a whole reply document into the use's record (parse_structured_output with its reader).
template <class T>
using StructuredOutputParser = std::function<Result<ParsedStructuredOutput<T>>(const Json&)>;

// The per-use parsers of the turn gates and the host turn's reasoning bail-out.
Result<ParsedStructuredOutput<records::turn_gate::BailoutReply>> parse_bailout_output(const Json& reply);
Result<ParsedStructuredOutput<records::turn_gate::CondenseReply>> parse_condense_output(const Json& reply);

// The one-shot request of one attempt (body, URL and dialect made anew).
// The forced-tool request of a structured call, streamed or not, to its provider.
ProviderCall structured_provider_call(const StructuredCallInputs& inputs, bool stream);
ChatOnceRequest structured_chat_once_request(const StructuredCallInputs& inputs);
// The reply's "model" when it is a string (even empty), else `requested`.
std::string reply_model_or(const Json& reply, std::string_view requested);
// "/choices/0/finish_reason" when a string, else "missing".
std::string reply_finish_reason(const Json& reply);

namespace detail {

template <class T>
runtime::Task<Result<StructuredCompletion<T>>> structured_json_attempt(
    std::shared_ptr<const StructuredCallInputs> inputs, StructuredOutputParser<T> parse) {
  ChatOnceRequest request = structured_chat_once_request(*inputs);
  std::optional<Result<Json>> sent;
  if (inputs->attempt_time_limit) {
    // The attempt's own token stops the exchange the time-out leaves behind.
    const runtime::CancellationToken attempt_token = inputs->cancel.child();
    request.cancel = attempt_token;
    sent = co_await runtime::with_timeout(openrouter_chat_once(std::move(request)), *inputs->attempt_time_limit);
    if (!sent) {
      attempt_token.cancel();
      if (inputs->cancel.is_cancelled()) co_return Err(std::string(kStoppedError));
      const std::optional<std::string_view> endpoint =
          inputs->endpoint ? std::optional<std::string_view>(*inputs->endpoint) : std::nullopt;
      co_return Err(structured_attempt_timeout_text(endpoint, *inputs->attempt_time_limit));
    }
  } else {
    sent = co_await openrouter_chat_once(std::move(request));
  }
  if (!sent->ok()) co_return Err(sent->error());
  const Json& reply = sent->value();
  LlmUsage usage = read_llm_usage(reply);
  std::string model = reply_model_or(reply, inputs->model);
  std::string finish_reason = reply_finish_reason(reply);
  std::string reasoning = extract_completion_reasoning(reply);
  Result<ParsedStructuredOutput<T>> parsed = parse(reply);
  if (!parsed.ok()) co_return Err(parsed.error() + " (finish_reason=" + finish_reason + ")");
  co_return StructuredCompletion<T>{std::move(parsed->reply), std::move(parsed->raw_text), std::move(model),
                                    std::move(reasoning), usage};
}

}  // namespace detail

template <class T>
runtime::Task<Result<StructuredCompletion<T>>> structured_json_completion(StructuredCallInputs inputs,
                                                                          StructuredOutputParser<T> parse) {
  auto shared = std::make_shared<const StructuredCallInputs>(std::move(inputs));
  std::function<runtime::Task<Result<StructuredCompletion<T>>>(int)> attempt = [shared, parse](int) {
    return detail::structured_json_attempt<T>(shared, parse);
  };
  co_return co_await run_provider_attempts<StructuredCompletion<T>>(shared->cancel, shared->retry,
                                                                    std::move(attempt));
}

// structured_json_completion with every attempt bounded: by the inputs' own limit when they set
// one, else by kStructuredAttemptTimeLimit.
template <class T>
runtime::Task<Result<StructuredCompletion<T>>> bounded_structured_json_completion(StructuredCallInputs inputs,
                                                                                  StructuredOutputParser<T> parse) {
  if (!inputs.attempt_time_limit) inputs.attempt_time_limit = kStructuredAttemptTimeLimit;
  co_return co_await structured_json_completion<T>(std::move(inputs), std::move(parse));
}

}  // namespace quorvex::llm
