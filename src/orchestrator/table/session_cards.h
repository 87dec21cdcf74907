#pragma once
// The session cards of a job's chat as the brain store keeps them: the card that marks the job's
// start (it holds the user's request) and the one card of its latest pause, resume or end, which
// each later state replaces and moves below the chat's turns. They are stored as turns of their own
// that hold one system item, under the ids the window gives the same cards
// ("<thread>:roduzazed-session:<job>:start" and "…:bookend"), so a window that wrote a card live and
// the thread loaded after a reload or a restart show the same one card.
//
// Nothing fails towards the caller: a blank thread, job or folder does nothing, a store that cannot
// be opened or written is reported on standard error ("[roduzazed] failed to keep a session card:
// <reason>").

#include <cstdint>
#include <optional>
#include <string>

#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/thread_stamping.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

inline constexpr const char* kSessionCardKind = "roduzazed_session";

struct SessionCard {
  std::string thread_id;
  std::string job_id;
  std::string status;    // "started", "resumed", "paused", "done", "blocked", "failed", "cancelled"
  std::string job_kind;  // "lite" or "" for a full job
  std::string summary;
  std::string outcome_intent;
  std::string project_folder;
  std::string briefing;
  std::optional<std::string> pause_reason;
  bool has_seal = false;
  std::optional<OrchestratorJobUsage> usage;
  // A chat still under a placeholder title takes this one (none when blank), with the start card;
  // the windows hear of the new title ("thread_meta_updated" on the brain notify event).
  std::string chat_title;
};

// The job's usage as a card carries it, under snake_case names. The core's cards always carry the
// cost; a window's card of a job whose cost it does not know leaves it out.
struct SessionCardUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t cached_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t wake_count = 0;
  std::optional<double> cost;
};
const records::RecordDescription<SessionCardUsage>& describe(records::Tag<SessionCardUsage>);

// The card's record (`roduzazedSession` on the card's stored item, and on the window's own cards): the texts
// trimmed, the ones left blank left out. The core's cards always name their job; a window's card of a run
// that never had a job holds null.
struct SessionCardPayload {
  std::string status;
  std::string summary;
  std::optional<std::string> job_id;
  std::string thread_id;
  bool has_seal = false;
  std::optional<std::string> job_kind;
  std::optional<std::string> briefing;
  std::optional<std::string> pause_reason;
  std::optional<std::string> outcome_intent;
  std::optional<std::string> project_folder;
  std::optional<SessionCardUsage> usage;
};
const records::RecordDescription<SessionCardPayload>& describe(records::Tag<SessionCardPayload>);

std::string session_card_id(const SessionCard& card);
// The card's record as the window's cards carry it (`roduzazedSession`).
Json session_card_payload(const SessionCard& card);
// The stored turn that holds the card, completed at `now`.
Json session_card_turn_json(const SessionCard& card, const std::string& now);

// Writes the card on the calling thread (it opens and writes the store: a blocking-pool thread or a
// test): a start card where it stands when stored already (else after the chat's turns), any other
// card after the chat's turns.
void keep_session_card(const StampPorts& ports, const SessionCard& card);

// The same on the controller's queue of thread writes; skipped without stores or folders.
void keep_session_card_in_context(const ControllerContext& context, SessionCard card);

// A full job's card of the report's pause or end, in its first coding thread (the report's, else the
// table's), through the controller's queue.
void keep_job_report_card(const ControllerContext& context, const OrchestratorJobReport& report);

}  // namespace quorvex::orchestrator::table
