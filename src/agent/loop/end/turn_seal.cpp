#include "agent/loop/end/turn_seal.h"

#include <utility>

#include "agent/core/round/written_paths.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_text.h"
#include "agent/feed/feed_record.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/loop/end/sealed_turn_receipt.h"
#include "agent/loop/keep/turn_keep.h"
#include "agent/loop/rounds/browser_idle_release.h"
#include "agent/loop/wake/context_seating.h"
#include "agent/side_calls/automatic_verification.h"
#include "agent/side_calls/verification_receipt.h"
#include "agent/turn/context/current_versions_resync.h"
#include "agent/turn/context/current_versions_storage.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/outcome/stopped_turn_outcome.h"
#include "agent/turn/snapshot/live_turns.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "agent/turn/snapshot/turn_record.h"
#include "agent/turn/world/turn_ids.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::host_turn {
namespace {

// The request a trace kept, when it kept one.
struct TracedRequest {
  std::optional<Json> request_body;
};

const records::RecordDescription<TracedRequest>& describe(records::Tag<TracedRequest>) {
  using R = TracedRequest;
  static const auto description =
      records::RecordDescription<R>("TracedRequest")
          .field("requestBody", &R::request_body, records::Presence::kDefaulted, records::read_value_when_present);
  return description;
}

// Whether a request sent any message.
struct SentMessages {
  bool any = false;
};

const records::RecordDescription<SentMessages>& describe(records::Tag<SentMessages>) {
  using R = SentMessages;
  static const auto description =
      records::RecordDescription<R>("SentMessages")
          .field("messages", &R::any, records::Presence::kDefaulted, records::read_is_non_empty_list);
  return description;
}

// The request body of the latest trace that sent messages, else {model}.
Json failure_request_body(const turn::TurnSnapshotState& state) {
  for (auto trace = state.model_call_traces.rbegin(); trace != state.model_call_traces.rend(); ++trace) {
    std::optional<Json> body = records::read_loose_record<TracedRequest>(*trace).request_body;
    if (body && records::read_loose_record<SentMessages>(*body).any) return std::move(*body);
  }
  return Json{{"model", state.model}};
}

// The seal of the turn's head, session and live id; its end fills in how it ended.
HostTurnSeal seal_start(const HostTurnState& state) {
  const auto& launch = state.args.launch;
  HostTurnSeal seal = seal_of_head(
      feed::host_turn_context_head(launch.job_id, launch.thread_id, launch.policy, launch.window_label), state.session_id);
  seal.assistant_live_id = turn::mint_assistant_live_id(state.assistant_live_id, state.turn_id, state.wake_index);
  return seal;
}

// Stores the turn in its thread and sends the seal; the store blocks, so it runs on the blocking pool.
// It uses the turn's own state, so the turn waits for it to end even when it is stopped meanwhile
// (as every turn is when the application exits).
runtime::Task<void> store_and_emit(HostTurnServices& services, HostTurnState& state, std::string status,
                                   std::optional<std::string> error, HostTurnSeal sealed) {
  auto seal = [&services, &state, status = std::move(status), error = std::move(error), sealed = std::move(sealed)] {
    emit_seal_host_turn(services.emit, turn::TurnStoreAccess{services.tools.paths, *services.stores},
                        state.run.record, state.turn_id, status, error, sealed, state.args.launch.llm,
                        &state.run.kept_rows);
  };
  co_await services.tools.runtime.run_blocking_to_end(std::move(seal));
  end_kept_turn(state);
}

void release_generation(HostTurnServices& services, const HostTurnState& state) {
  if (services.tools.lanes)
    lanes::end_lane_generation_if_current(*services.tools.lanes, state.args.launch.thread_id, state.args.generation);
}

std::optional<std::string> id_or_none(const std::string& id) {
  return id.empty() ? std::nullopt : std::optional<std::string>(id);
}

// The files of the turn's CURRENT VERSIONS as they are on disk when the turn ends: the deposit is checked
// against the disk and the files the turn changed are read into it. A completed turn then hands back only
// the files it changed (or, when it changed none, what it was handed); a stopped one keeps the rest too.
// Runs to its end on the blocking pool, also when the turn is stopped meanwhile.
runtime::Task<void> seal_turn_files(HostTurnServices& services, HostTurnState& state, bool keep_only_changed) {
  if (!state.run.current_versions || !can_read_turn_files(services)) co_return;
  auto seal = [&services, &state, keep_only_changed] {
    records::CurrentVersionsDeposit& deposit = *state.run.current_versions;
    const std::string& chat = state.args.launch.thread_id;
    const tools::WorkspacePathsRead read = turn_paths_read(services);
    turn::resync_current_versions(read, *services.tools.lanes, chat, deposit);
    tools::seal_inspected_paths(read, *services.tools.lanes, chat, deposit, state.run.mutated_paths);
    if (keep_only_changed) tools::keep_current_versions_paths(deposit, state.run.mutated_paths);
  };
  co_await services.tools.runtime.run_blocking_to_end(std::move(seal));
}

// A Roduzazed chat's CURRENT VERSIONS deposit, kept for its next turn: in the chat's lane and in its stored
// thread. It is kept before the seal goes out, so a next turn started on the seal finds it. Runs to its end
// on the blocking pool, also when the turn is stopped meanwhile (as at exit, before the stores close).
runtime::Task<void> keep_turn_deposit(HostTurnServices& services, const HostTurnState& state) {
  if (!driven_by_orchestrator(state.args) || !services.tools.lanes) co_return;
  const std::string& chat = state.args.launch.thread_id;
  const std::optional<records::CurrentVersionsDeposit>& deposit = state.run.current_versions;
  (void)lanes::set_current_versions_deposit_for_chat(services.tools.lanes->lanes(), chat, deposit);
  if (!state.args.folder) co_return;
  auto store = [&services, root = *state.args.folder, chat, deposit] {
    turn::store_current_versions_deposit(services.tools.paths, *services.stores, root, chat, deposit);
  };
  co_await services.tools.runtime.run_blocking_to_end(std::move(store));
}

void put_current_versions(TurnOutcome& outcome, const std::optional<records::CurrentVersionsDeposit>& current_versions) {
  if (!current_versions) return;
  outcome.current_versions = *current_versions;
  outcome.current_versions_content = tools::render_current_versions_text(*current_versions).value_or("");
}

}  // namespace

void emit_seal_host_turn(const feed::HostTurnEventEmitter& emit, const turn::TurnStoreAccess& store,
                         turn::TurnSnapshotState& state, std::string_view turn_id, std::string_view status,
                         const std::optional<std::string>& error, HostTurnSeal seal,
                         const std::optional<records::HostTurnLlmOverlay>& llm, turn::TurnKeepLedger* kept) {
  if (const std::string id = trimmed(turn_id); !id.empty()) {
    seal.turn_id = id;
    if (is_blank(seal.assistant_live_id.value_or(""))) {
      seal.assistant_live_id = turn::mint_assistant_live_id("", id, state.first_round);
    }
  }
  if (!trim_white_space(state.thread_id).empty()) {
    seal.thread_id = state.thread_id;
    seal.chat_id = state.thread_id;
  }
  seal.status = std::string(status);
  if (error) {
    if (!trim_white_space(*error).empty()) seal.error = *error;
    if (!turn::traces_have_error(state.model_call_traces)) {
      const std::string started_at = state.started_at.empty() ? now_rfc3339() : state.started_at;
      state.model_call_traces.push_back(turn::snapshot_turn_outcome(
          state.first_round, 0, {}, state.model, started_at, *error, failure_request_body(state)));
    }
  }
  seal.aggregate_usage = turn::snake_case_usage(state.usage);
  if (llm) seal.llm = feed::event_llm_settings(*llm);
  Json payload = records::to_json_value(seal);

  if (!state.running_paint_ids.empty()) {
    Json abandon = payload;
    abandon["delta"] = records::to_json_value(
        feed::AbandonRunningPaintsDelta{std::string(feed::kAbandonRunningPaintsKind), state.running_paint_ids});
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction, std::move(abandon), llm);
    state.running_paint_ids.clear();
  }

  turn::finish_turn_snapshot(store, state, turn_id, status, error, kept);
  // The final record is stored: whoever reads the thread once the seal is out reads the turn as ended.
  turn::unmark_turn_live(state.turn_id);
  feed::emit_host_turn_event(emit, kSealHostTurnAction, std::move(payload), std::nullopt);
}

TurnOutcome early_stopped_outcome(const HostTurnState& state) {
  TurnOutcome outcome;
  outcome.status = TurnStatus::Stopped;
  outcome.thread_id = state.args.launch.thread_id;
  outcome.error = std::string(turn::kStoppedByYouError);
  return outcome;
}

runtime::Task<TurnOutcome> seal_stopped_turn(HostTurnServices& services, HostTurnState& state) {
  HostTurnSeal seal = seal_start(state);
  // A turn the app's quitting stopped is kept as stopped, saying so, not as stopped by the user (the
  // cut-off wording is for a turn whose app was killed or crashed, see turn_keep).
  std::optional<std::string> cut_off;
  if (services.in_flight && services.in_flight->quitting() && !state.args.launch.parent_cancel)
    cut_off = std::string(kStoppedAtQuit);
  co_await seal_turn_files(services, state, false);
  if (state.run.current_versions) co_await keep_turn_deposit(services, state);
  co_await store_and_emit(services, state, "cancelled", std::move(cut_off), std::move(seal));
  turn::append_unique_path_notes(state.run.path_notes, std::exchange(state.run.pending_path_notes, {}));
  TurnOutcome outcome = early_stopped_outcome(state);
  outcome.turn_id = id_or_none(state.turn_id);
  put_current_versions(outcome, state.run.current_versions);
  co_return outcome;
}

runtime::Task<TurnOutcome> seal_failed_turn(HostTurnServices& services, HostTurnState& state, std::string error) {
  HostTurnSeal seal = seal_start(state);
  seal.error = error;  // kept even when blank, where the seal's writer leaves a blank error out
  co_await store_and_emit(services, state, "failed", error, std::move(seal));
  TurnOutcome outcome;
  outcome.status = TurnStatus::Failed;
  outcome.thread_id = state.args.launch.thread_id;
  outcome.turn_id = id_or_none(state.turn_id);
  outcome.error = std::move(error);
  co_return outcome;
}

runtime::Task<TurnOutcome> seal_completed_turn(HostTurnServices& services, HostTurnState& state) {
  // A chat's working tab is closed at the end of its second completed turn in a row without browser use.
  co_await count_idle_browser_turn(services, state.args.launch.thread_id, state.run.browser_used);
  co_await seal_turn_files(services, state, true);
  HostTurnSeal seal = seal_start(state);
  seal.assistant_text = state.final_text;
  seal.reasoning = state.final_reasoning;
  seal.usage = turn::snake_case_usage(state.final_usage);

  // The files the turn wrote, from its receipts' observations.
  SealedTurnReceipt receipt;
  receipt.mutation_receipts = tools::collect_written_paths(state.run.receipts);
  receipt.usage = turn::snake_case_usage(state.run.record.usage);
  receipt.step_budget_exhausted = state.step_budget_exhausted;
  if (state.args.launch.policy.build_check && !receipt.mutation_receipts.empty()) {
    std::vector<tools::ChangedFileEntry> changed;
    changed.reserve(receipt.mutation_receipts.size());
    for (const tools::WrittenPath& path : receipt.mutation_receipts) changed.push_back(tools::ChangedFileEntry{path.path});
    gates::VerificationInput input{state.args.launch.window_label, state.args.launch.thread_id, std::move(changed),
                                   state.run.results, state.args.cancel};
    gates::VerificationReceipts checked = co_await gates::run_automatic_verification(services.tools, std::move(input));
    // A stop during the check ends the check and with it the turn.
    if (is_stopped(state)) co_return co_await seal_stopped_turn(services, state);
    receipt.verification_receipts = gates::verification_receipt_list(std::move(checked));
  }
  seal.turn_receipt = receipt;
  release_generation(services, state);
  co_await keep_turn_deposit(services, state);
  co_await store_and_emit(services, state, "turn_complete", std::nullopt, std::move(seal));

  TurnOutcome outcome;
  outcome.status = TurnStatus::Completed;
  outcome.turn_receipt = std::move(receipt);
  outcome.assistant_text = std::move(state.final_text);
  outcome.thread_id = state.args.launch.thread_id;
  outcome.turn_id = id_or_none(state.turn_id);
  outcome.current_versions_content = std::string();
  put_current_versions(outcome, state.run.current_versions);
  co_return outcome;
}

}  // namespace quorvex::host_turn
