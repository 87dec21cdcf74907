#pragma once
// The payloads of "vantor://host-turn-kill", described for the page's generated types: a chat's live turn
// stopped, or the live turns of jobs.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "records/job_kill_target.h"
#include "support/json.h"

namespace quorvex::tools {

// Stops a chat's live turn: the chat under both names, and the turn under both spellings when one is named.
struct ChatKill {
  std::vector<std::string> chat_ids;
  std::vector<std::string> thread_ids;
  std::optional<std::string> turn_id;
  std::optional<std::string> turn_id_snake;
};
const records::RecordDescription<ChatKill>& describe(records::Tag<ChatKill>);

// Stops the turns of jobs: their ids, and what each target is (its job, thread, owner and the reason).
struct JobsKill {
  std::vector<std::string> job_ids;
  std::vector<records::JobKillTarget> targets;
};
const records::RecordDescription<JobsKill>& describe(records::Tag<JobsKill>);

}  // namespace quorvex::tools
