#pragma once
// The model side calls the tools of one round make on their own (terminal supervision, research
// passes): where they reach the provider, the settings they share, and the ledger their traces and
// usage are collected in until the round hands them to the turn. Each finished side call is also
// shown to the window at once, through the trace sink.
//
// A context whose side-call model is blank is inert: its calls make no request and yield nothing.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "llm/llm_usage.h"
#include "llm/side_call_trace.h"
#include "records/description.h"
#include "runtime/cancellation.h"

namespace quorvex::tools {

// How a side call reaches its provider: the transfer loop that drives exchanges, OpenRouter's
// address (none: the configured default) and the referer sent to OpenRouter.
struct ProviderAccess {
  http::LoopClient transfers;
  std::optional<std::string> openrouter_url;
  std::string referer;
};

// The traces of a round's finished side calls, in the order they finished, and the summed usage of
// the successful ones. Shared between the round and the calls; the lock is held for one append.
class SideCallLedger {
 public:
  // Appends the trace; adds the usage when given (a failed call adds none).
  void record(llm::SideCallTrace trace, const std::optional<llm::LlmUsage>& usage);
  // Everything recorded so far, taken out.
  std::vector<llm::SideCallTrace> take_traces();
  llm::LlmUsage usage() const;

 private:
  mutable std::mutex mutex_;
  std::vector<llm::SideCallTrace> traces_;
  llm::LlmUsage usage_;
};

// Called with each finished side call's trace: the window hears of it as a feed record.
using SideCallTraceSink = std::function<void(const llm::SideCallTrace& trace)>;

struct SideCallContext {
  std::string api_key;
  std::string model;  // untrimmed; blank: the context is inert
  std::optional<std::string> endpoint;
  std::string thread_id;
  std::string turn_id;
  runtime::CancellationToken cancel;  // a child of the turn's token
  std::shared_ptr<SideCallLedger> ledger;
  SideCallTraceSink trace_sink;  // may be empty
  ProviderAccess provider;

  bool live() const;
  // Puts the trace into the ledger (with the usage of a successful call), then shows it.
  void record(const llm::SideCallTrace& trace, const std::optional<llm::LlmUsage>& usage) const;
};

// The record the window gets for one side-call trace: {threadId, chatId (= threadId), turnId,
// modelCallTraces: [trace], delta: {kind: "side_call"}}.
struct SideCallFeedDelta {
  std::string kind = "side_call";
};
struct SideCallFeedRecord {
  std::string thread_id;
  std::string chat_id;
  std::string turn_id;
  std::vector<llm::SideCallTrace> model_call_traces;
  SideCallFeedDelta delta;
};
const records::RecordDescription<SideCallFeedDelta>& describe(records::Tag<SideCallFeedDelta>);
const records::RecordDescription<SideCallFeedRecord>& describe(records::Tag<SideCallFeedRecord>);

SideCallFeedRecord side_call_feed_record(const std::string& thread_id, const std::string& turn_id,
                                         const llm::SideCallTrace& trace);

}  // namespace quorvex::tools
