#pragma once
// The working state of one running host turn: its arguments (from the launch and the lane's live
// generation), its identifiers, the run record its snapshots and seal read, its world, and the
// values each stage hands the next one. One turn owns one state; nothing in it is shared except
// the cells the stream forwarder writes (TurnFeedContext) and the cancellation token.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/launch/turn_launch.h"
#include "agent/loop/state/host_turn_services.h"
#include "agent/loop/mise/mise_answer.h"
#include "agent/loop/state/turn_map_mint.h"
#include "agent/loop/state/turn_opening_keep.h"
#include "llm/kept_wire_text_release.h"
#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/stream_delta.h"
#include "records/current_versions_deposit.h"
#include "records/host_turn_records.h"
#include "records/stored/mcp_records.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "terminal/terminal_host.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/tool_turn_seat.h"
#include "agent/core/round/tool_receipt.h"
#include "agent/core/round/tool_repeat_tracker.h"
#include "agent/turn/rounds/expanded_tool_call.h"
#include "agent/turn/rounds/offered_tool_catalogue.h"
#include "agent/turn/rounds/tool_exchange_compaction.h"
#include "agent/turn/rounds/tool_round_messages.h"
#include "agent/turn/snapshot/turn_keep_ledger.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"
#include "agent/turn/world/turn_world.h"
#include "agent/core/tool_result.h"

namespace quorvex::host_turn {

// Rewakes of one window turn after a reply that gave nothing usable (an empty completion, or tool
// calls none of which expanded). Each is a paid request; past this many the turn ends.
inline constexpr std::uint32_t kMaxEmptyRewakes = 3;
inline constexpr const char* kRewakeCapError =
    "The model gave no usable reply after 3 retries, so the turn was ended. Try again or pick another model.";
inline constexpr const char* kNoRunnableProvider = "No runnable LLM provider for host chat turn.";

// The turn's arguments, fixed when the task starts it: the launch as its starter made it (its policy
// says how the turn runs; the world offers and runs MCP processes only for one started at the window),
// and what the task settled for the turn.
struct HostTurnArgs {
  start::TurnLaunch launch;           // its deposit is the one the turn carries: only a driven turn's
  std::uint64_t generation = 0;       // the live generation registered under the launch's thread
  std::optional<std::string> folder;  // the folder bound to the chat at registration
  runtime::CancellationToken cancel;  // the live generation's
};

// Whether the orchestrator, not the user, drives the turn from one wake to the next.
inline bool driven_by_orchestrator(const HostTurnArgs& args) {
  return args.launch.policy.driver == records::TurnDriver::kOrchestrator;
}

// The run record: what the snapshots, the stored turn and the seal read. `record` is what the brain
// store keeps (its segments are the tool rounds, its traces the exchanges, its usage the aggregate).
struct TurnRun {
  turn::TurnSnapshotState record;
  turn::TurnKeepLedger kept_rows;  // what the turn's thread holds of it while it runs (window turns)
  std::vector<tools::ToolResult> results;    // every tool result of the turn, round after round
  std::vector<tools::ToolReceipt> receipts;  // every receipt of the turn (their observations name the written files)
  std::vector<tools::PathNote> path_notes;
  std::vector<tools::PathNote> pending_path_notes;
  tools::TurnSeats turn_seats;  // what the tool families keep seated (the loaded skills)
  std::vector<std::string> mutated_paths;
  std::vector<std::string> streamed_tool_call_ids;
  std::optional<records::CurrentVersionsDeposit> current_versions;
  std::optional<MiseAnswer> mise;
  llm::LlmUsage side_usage;
  std::uint32_t file_write_rounds = 0;
  std::optional<TurnMapMint> map_minted;  // the map last seated and what it came from, while the tree stands
  std::optional<TurnOpeningKeep> opening_kept;  // the instruction files and memories last read, while they stand
  llm::SeatedWireTexts seated_wire_texts;  // the last request's texts of its messages seated afresh
  std::uint32_t wake_counter = 1;
  bool browser_used = false;
};

// The reply of one successful provider request.
using ProviderReply = llm::StreamedCompletion;

struct HostTurnState {
  HostTurnArgs args;
  std::string turn_id;
  std::string assistant_live_id;
  std::string session_id;
  TurnRun run;
  turn::TurnWorld world;
  turn::TurnToolGates gates;
  Json context_payload;  // the host_turn_context notification
  std::string user_content;
  std::optional<Json> message_images;
  std::optional<std::string> model_text;

  // The wake loop.
  std::uint32_t wake_index = 1;
  std::vector<llm::ProviderChatMessage> turn_messages;
  std::vector<llm::ProviderChatMessage> history;
  turn::CallsById calls_by_id;  // the tool wires, by call id
  std::vector<std::string> called_with_parsed_calls;
  turn::CompactedGroups compacted_groups;  // the call ids of each pruned exchange
  bool notes_merge_pending = false;        // the next tail refresh merges and prunes
  bool tail_refresh_pending = false;       // the refresh after that does
  tools::ToolRepeatTracker repeats;
  std::uint32_t empty_expand_rewake_used = 0;
  std::uint32_t empty_rewakes = 0;  // bounded by kMaxEmptyRewakes in a window turn
  bool tools_hidden = false;
  bool step_budget_exhausted = false;

  // The reasoning bail-out.
  std::shared_ptr<std::atomic<std::uint32_t>> bailout_count = std::make_shared<std::atomic<std::uint32_t>>(0);
  std::optional<llm::ProviderChatMessage> pending_nudge;
  std::string carried_reasoning;
  std::uint32_t bailout_streak_wake = 0;
  std::uint32_t bailouts_in_a_row = 0;  // since the last reply; bounded by kMaxBailoutsInARow

  // The current request.
  std::string request_started_at;
  std::size_t request_message_count = 0;
  std::vector<std::string> request_tool_names;
  std::string request_model;
  // The sessions of the TERMINAL STATUS board the request shows, slot by slot: the slots the model reads
  // there name these sessions through the round its reply makes.
  std::vector<terminal::TerminalSessionSummary> request_terminal_board;

  // The end.
  std::string final_text;
  std::string final_reasoning;
  llm::LlmUsage final_usage;
};

// The identity its feed records carry at the current wake.
feed::HostTurnFeedIdentity feed_identity(const HostTurnState& state);
// build_host_turn_context of the turn.
Json host_turn_context(const HostTurnState& state);
// The context plus sessionId, turnId, wakeIndex and the delta.
Json feed_payload(const HostTurnState& state, Json delta);
// Sends a feed record of the turn ("project_host_feed") with its LLM settings (never the key).
void emit_feed(const HostTurnServices& services, const HostTurnState& state, Json delta);
// True once the user stopped the turn (or a newer turn replaced it).
bool is_stopped(const HostTurnState& state);

// Adds the usage to the turn's aggregate usage.
void add_usage(HostTurnState& state, const llm::LlmUsage& usage);
// Raises the wake index by one, saturating.
void next_wake(HostTurnState& state);

}  // namespace quorvex::host_turn
