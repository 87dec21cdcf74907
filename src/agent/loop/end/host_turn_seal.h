#pragma once
// The body of the "seal_host_turn" notice that tells the window a turn ended: the turn's head (its job,
// chat, mode and window), its session, turn and reply ids, how it ended and what it used; a completed
// turn adds its reply, reasoning, last call's usage and receipt; the turn's settings ride along.
//
//   {jobId, threadId, chatId, mode, roduzazedDriven, windowLabel?, roduzazedSlot?, sessionId, turnId?,
//    assistantLiveId?, status, error?, assistantText?, reasoning?, usage?, aggregateUsage, turnReceipt?, llm?}

#include <optional>
#include <string>

#include "agent/feed/host_turn_context.h"
#include "agent/loop/end/sealed_turn_receipt.h"
#include "agent/turn/snapshot/snake_case_usage.h"
#include "records/description.h"

namespace quorvex::host_turn {

struct HostTurnSeal {
  std::string job_id;
  std::string thread_id;
  std::string chat_id;  // the thread id again
  std::string mode;
  bool roduzazed_driven = false;
  std::optional<std::string> window_label;
  std::optional<std::string> roduzazed_slot;
  std::string session_id;
  std::optional<std::string> turn_id;            // trimmed; none when blank
  std::optional<std::string> assistant_live_id;  // none only for a turn without an id
  std::string status;                            // "turn_complete", "cancelled" or "failed"
  std::optional<std::string> error;              // a failed turn's (even blank), or why a stop was no user's
  std::optional<std::string> assistant_text;
  std::optional<std::string> reasoning;
  std::optional<turn::SnakeCaseUsage> usage;  // the completed turn's last call's
  turn::SnakeCaseUsage aggregate_usage;        // every call of the turn's
  std::optional<SealedTurnReceipt> turn_receipt;
  std::optional<feed::EventLlmSettings> llm;
};
const records::RecordDescription<HostTurnSeal>& describe(records::Tag<HostTurnSeal>);

// A seal that starts from the turn's head and its session; the seal's writer adds the rest.
HostTurnSeal seal_of_head(const feed::HostTurnContextHead& head, std::string session_id);

}  // namespace quorvex::host_turn
