#pragma once
// The standing terms and running state of one Lite job: what the Roduzazed minted for itself when it
// took the chat over (the outcome, when to hand back, what the receipt must cover), where the
// receipt goes, what the user asked for, and what the job has done since. The job's task owns its
// copy; the prompts read it and the loop writes it. It is never written to disk.

#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"

namespace quorvex::orchestrator::lite {

// How a Lite job ends: "done", "blocked", "failed" or "cancelled", with its summary and, for a
// blocked job, what blocked it.
struct LiteFinish {
  std::string status;
  std::string summary;
  std::optional<std::string> blocker;

  bool operator==(const LiteFinish&) const = default;
};

struct LiteStanding {
  std::string outcome_intent;        // minted; refreshed from the job table each round
  std::string handback_trigger;      // minted
  std::string receipt_must_contain;  // minted
  std::string receipt_path;          // the receipt file, relative to the project folder
  std::string briefing;              // at start the trimmed trigger text; refreshed each round
  std::vector<std::string> sent_instructions;  // every instruction sent to the coding agent, in order
  std::string last_coding_reply;     // the trimmed reply of the last completed coding turn
  std::string handback_focus;        // the one move the audit asked for when it said keep working
  std::string appended_notes;        // the guidance of answered interjections, joined
  std::optional<LiteFinish> pending_finish;  // applied after the next completed coding turn
  llm::LlmUsage usage;               // side-call usage gathered since the last hand-off
  bool existing_project = false;     // the project folder held visible files at start
  bool handback_checked = false;     // the audit has run once for this job
};

}  // namespace quorvex::orchestrator::lite
