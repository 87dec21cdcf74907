#pragma once
// The structured side calls of the research tools (the web research summary, the workspace
// research hunt and brief): one request forcing a single function whose parameters are the
// call's schema, at most three attempts 0.75 s apart (none after "stopped" or a final provider
// error), and one trace of the call in the research call's own ledger, whatever its outcome. A
// blank side-call model makes no request and leaves no trace ("no model").
//
// Unlike the terminal checks, research side calls show nothing to the window while they run: the
// research arm hands the ledger's traces and usage to the round when the call is over.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"
#include "llm/structured_completion.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/side_call_context/side_call_context.h"

namespace quorvex::tools {

inline constexpr std::string_view kNoModelError = "no model";
// A research call whose token was cancelled before it began.
inline constexpr std::string_view kResearchCancelled = "cancelled";

// Where a research call's side calls go and what they are collected in; the token is the research
// call's own (a child of the turn's, filed so the call can be stopped by itself).
struct ResearchSideCalls {
  tools::ToolCallContext context;
  tools::ProviderAccess provider;
  runtime::CancellationToken cancel;
  tools::SideCallLedger* ledger = nullptr;  // the research call's; must be set
  llm::ProviderRetryPolicy retry;           // three attempts, 0.75 s apart
};

// Hands a finished research call's side calls to the round: the traces appended to its side traces,
// the usage added to its side usage (each counter saturating).
void merge_research_ledger(tools::SideCallLedger& ledger, tools::ToolRoundOutput& output);

// One side call: its names, its schema and its two messages.
struct ResearchSideCallRequest {
  std::string_view title;        // the trace's section title ("WEB RESEARCH SUMMARY")
  std::string_view schema_name;  // also the forced function's name
  std::string_view tag;          // kebab-case name of the call
  Json schema;
  std::string system;  // the system message
  std::string user;    // the user message
};

// The reply record, read from the forced call's arguments with the record's reader; or the error:
// "no model", "stopped", the provider's error text, or the reading error followed by
// " (finish_reason=<reason>)".
template <class T>
runtime::Task<Result<T>> run_research_side_call(const ResearchSideCalls& calls, ResearchSideCallRequest request,
                                                llm::StructuredTextReader<T> read) {
  const std::string model = trimmed(calls.context.side_call_model);
  if (model.empty()) co_return Err(std::string(kNoModelError));
  const std::string started_at = now_rfc3339();
  const std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("system", std::move(request.system)),
                                                          llm::new_chat_message("user", std::move(request.user))};
  llm::StructuredOutputParser<T> parse = [read = std::move(read)](const Json& reply) {
    return llm::parse_structured_output(reply, read);
  };

  llm::StructuredCallInputs inputs;
  inputs.api_key = calls.context.api_key;
  inputs.model = model;
  inputs.messages = messages;
  inputs.tool_name = std::string(request.schema_name);
  inputs.schema = request.schema;
  inputs.temperature = 0.0;
  inputs.endpoint = calls.context.endpoint;
  inputs.thread_id = calls.context.thread_id;
  inputs.referer = calls.provider.referer;
  inputs.title = std::string(request.tag);
  inputs.cancel = calls.cancel.child();
  inputs.retry = calls.retry;
  inputs.openrouter_url = calls.provider.openrouter_url;
  inputs.transfers = calls.provider.transfers;
  auto sending = llm::structured_json_completion<T>(std::move(inputs), std::move(parse));
  Result<llm::StructuredCompletion<T>> completed = co_await std::move(sending);

  llm::SideCallTraceInput trace{std::string(request.title), std::string(request.schema_name), model, messages,
                                started_at, {}, {}, {}};
  std::optional<llm::LlmUsage> usage;
  if (completed.ok()) {
    trace.usage = completed->usage;
    trace.response = completed->raw_text;
    usage = completed->usage;
  } else {
    trace.error = completed.error();
  }
  calls.ledger->record(llm::side_call_trace(trace), usage);
  if (!completed.ok()) co_return Err(completed.error());
  co_return std::move(completed->reply);
}

}  // namespace quorvex::tools
