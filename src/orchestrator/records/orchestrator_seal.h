#pragma once
// The seal of a paused Roduzazed job: everything a later run needs to take the job up again, stored
// as one JSON file per job, "<job id>.json" in the folder `roduzazed-seals` of the job's brain folder.
// Written to "<job id>.json.tmp" beside it and renamed over the old seal, so a reader (or a crash)
// sees the old seal or the new one whole, never a mix.
//
// Job ids reach these operations from commands and peers; only the ids the Roduzazed mints (a
// lower-case hyphenated UUID) are accepted, so no id names a file outside the seal folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"
#include "records/description.h"
#include "support/result.h"

namespace quorvex::orchestrator {

enum class PauseReason { kUser, kTokens, kProvider, kDisconnect, kError };

inline constexpr std::uint32_t kSealSchemaVersion = 1;
inline constexpr std::string_view kSealFolderName = "roduzazed-seals";

struct OrchestratorSeal {
  std::uint32_t schema_version = kSealSchemaVersion;
  std::string job_id;
  std::string project_folder;
  std::string outcome_intent;
  std::string notes_for_coding_agent_supervisor;
  std::optional<std::string> thread_id;  // the session's coding thread A when sealed
  std::uint32_t rounds = 0;
  PauseReason pause_reason = PauseReason::kUser;
  std::int64_t paused_at_ms = 0;
  OrchestratorSession session;
  PrepReceipt prep;
  std::string driver_model;
  std::optional<PendingFlight> pending_flight;
  bool operator==(const OrchestratorSeal&) const = default;
};

const records::EnumDescription<PauseReason>& describe(records::Tag<PauseReason>);
const records::RecordDescription<OrchestratorSeal>& describe(records::Tag<OrchestratorSeal>);

// "user", "tokens", "provider", "disconnect", "error".
std::string_view pause_reason_word(PauseReason reason);

// True for the form the Roduzazed mints job ids in: 36 characters, lower-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens.
bool is_minted_job_id(std::string_view job_id);

// <base>/roduzazed-seals/<job id>.json, or the refusal of a job id that is not a minted one.
Result<std::filesystem::path> orchestrator_seal_path(const std::filesystem::path& base, std::string_view job_id);

// A seal of schema version 1 made now, with the session's coding thread A as its thread and no
// pending flight (the caller sets one when a coding send was in flight).
OrchestratorSeal new_orchestrator_seal(std::string_view job_id, std::string_view project_folder,
                                 std::string_view outcome_intent, std::string_view notes, std::uint32_t rounds,
                                 PauseReason reason, OrchestratorSession session, PrepReceipt prep,
                                 std::string_view driver_model);

// The seal's text: pretty JSON, two spaces per level, no line feed after the closing brace.
Result<std::string> render_orchestrator_seal(const OrchestratorSeal& seal);
// A seal from its text, or the reader's error text (the schema version is not checked here).
Result<OrchestratorSeal> parse_orchestrator_seal(std::string_view text);

// The path of the written seal, or the error text; a failure leaves the previous seal whole.
Result<std::filesystem::path> write_orchestrator_seal(const OrchestratorSeal& seal, const std::filesystem::path& base);
Result<OrchestratorSeal> read_orchestrator_seal(const std::filesystem::path& base, std::string_view job_id);
// True when the seal path names a regular file (links followed); false for an id that is not minted.
bool orchestrator_seal_exists(const std::filesystem::path& base, std::string_view job_id);
// Succeeds when there is nothing to delete.
Status delete_orchestrator_seal(const std::filesystem::path& base, std::string_view job_id);

}  // namespace quorvex::orchestrator
