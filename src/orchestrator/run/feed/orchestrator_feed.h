#pragma once
// The live view of a wake turn in its job's window: the feed items (one JSON object per item, sent
// as `vantor://roduzazed-feed` through the host backend) and the gate through which the wake sends
// its own. An item goes out only for a wake whose coding thread id is not blank.
//
//   WakeFeed feed = host_wake_feed(host, job_id, thread_id);
//   feed.send(wake_start_item(assistant_id, model));
//   co_await emit_orchestrator_feed(std::move(item), feed, halt);  // dropped once the halt token fired

#include <functional>
#include <string>
#include <string_view>

#include "orchestrator/host/host_backend.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::orchestrator::run {

// Where a wake's items go: the job's window for the wake's coding thread. `emit` takes the job id,
// the thread id (untrimmed) and the item.
struct WakeFeed {
  std::function<void(const std::string& job_id, const std::string& thread_id, const Json& item)> emit;
  std::string job_id;
  std::string thread_id;

  // Hands the item on unless the thread id is blank.
  void send(const Json& item) const;
};

// The feed of the host backend's emit_feed_item.
WakeFeed host_wake_feed(host::HostBackend host, std::string job_id, std::string thread_id);

// The wake's own items: sent at once unless the thread id is blank or the token is cancelled.
// Never waits; reports nothing.
runtime::Task<void> emit_orchestrator_feed(Json item, const WakeFeed& feed, const runtime::CancellationToken& token);

// The items, as their records (wake_feed_items.h) write them (the host adds `jobId` and `threadId`).
Json wake_start_item(std::string_view assistant_id, std::string_view model);
Json assistant_snapshot_item(std::string_view assistant_id, std::string_view model, std::string_view content_fragment,
                             bool content_replace, std::string_view reasoning_fragment, bool reasoning_replace);
Json tool_start_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                     std::string_view tool_name, Json arguments);
Json tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                      std::string_view tool_name, Json arguments, std::string_view result_text, bool ok);
// A close call answered as ignored: `ignored` true and the reason beside the result.
Json ignored_tool_result_item(std::string_view assistant_id, std::string_view model, std::string_view tool_call_id,
                              std::string_view tool_name, Json arguments, std::string_view result_text,
                              std::string_view reason);
// The hand-off's seal: the hand-off text as content.
Json handoff_seal_item(std::string_view assistant_id, std::string_view model, std::string_view content,
                       std::string_view reasoning);
// A close's seal: the summary as content and as summary, and the action.
Json close_seal_item(std::string_view assistant_id, std::string_view model, std::string_view close_action,
                     std::string_view summary, std::string_view reasoning);

}  // namespace quorvex::orchestrator::run
