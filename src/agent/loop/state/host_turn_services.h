#pragma once
// What a host turn reaches of the application: the agent tools' host (runtime, folders, chat lanes,
// windows, host-turn dispatch, provider access), the brain stores its thread is kept in, the task
// group its stream relays and background naming run in, the route of its events, and the facts of
// this machine its prompt states. Built once where the application is wired and copied into each turn
// (the starter adds the facts); everything it refers to outlives every turn.

#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "brain/history_stores.h"
#include "agent/core/agent_tool_host.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/feed/host_turn_context.h"
#include "platform/host_platform_facts.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"
#include "support/json.h"
#include "workspace/tree_generations.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/topic_title_spawn.h"
#include "agent/loop/state/turns_in_flight.h"

namespace quorvex::host_turn {

struct HostTurnServices {
  tools::AgentToolHost tools;
  std::shared_ptr<brain::HistoryStores> stores;
  runtime::TaskGroup& tasks;          // the stream relays and the topic-title job
  feed::HostTurnEventEmitter emit;    // host-turn events to the turn's window
  tools::HouseToolSeatingHost* seating = nullptr;
  turn::TopicTitleHost titles;        // runtime null: no topic titles
  platform::HostPlatformFacts facts;  // read by the starter
  // The longest the provider may stay silent before and during a streamed reply; none: the
  // provider client's own time-outs.
  std::optional<std::chrono::milliseconds> stream_stall_limit;
  // The most text one streamed reply may gather, and the longest it may run; none: the provider
  // client's own limits (kMaxStreamedReplyBytes, kMaxStreamedReplyTime).
  std::optional<std::size_t> reply_size_limit;
  std::optional<std::chrono::milliseconds> reply_time_limit;
  // The window turns running, which quitting cuts off and waits for; none: quitting does not.
  std::shared_ptr<TurnsInFlight> in_flight;
  // The workspaces' tree generations (the watchers and the app's file operations raise them), read to tell
  // whether a folder changed beside the turn; null: none are counted.
  std::shared_ptr<workspace::TreeGenerations> tree_generations;
};

}  // namespace quorvex::host_turn
