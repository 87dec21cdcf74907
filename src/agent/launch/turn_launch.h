#pragma once
// The launch record of one turn: what the turn starter checked and settled, handed whole to the turn
// task. It is made one of two ways: from a start request (check_turn_start: the window, the phone, the
// Designer's start) or for a turn a program drives (driven_turn_launch: the orchestrator, the
// Designer's Coder, a Lite job, a peer).

#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"
#include "records/current_versions_deposit.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "records/stored/wake_tool_prefs.h"
#include "runtime/cancellation.h"
#include "support/json.h"

namespace quorvex::start {

struct TurnLaunch {
  std::string job_id;                       // trimmed; "" when absent (a window turn)
  std::string thread_id;                    // the lane chat the turn runs in
  std::string text;                         // the message (the brief of a designer request)
  std::vector<std::string> attached_paths;  // trimmed, blank ones dropped
  std::optional<records::HostTurnLlmOverlay> llm;
  std::optional<std::string> window_label;    // trimmed, not blank
  std::string turn_id;                        // given, else minted
  std::string assistant_live_id;              // given, else "assistant_<turn id>"
  std::optional<std::string> workspace_root;  // trimmed, not blank: the fallback folder of an unbound chat
  std::optional<std::string> model_content;   // trimmed, not blank: what the model reads in place of the text
  std::optional<Json> images;
  std::optional<std::string> queued_send_key;  // trimmed, not blank: the kept queue's entry this turn sends
  std::optional<records::CurrentVersionsDeposit> current_versions_deposit;  // the chat's deposit (the task settles it)
  records::WakeToolPrefs wake_tool_prefs;        // as read where the request entered; none: the empty record
  std::optional<runtime::CancellationToken> parent_cancel;  // the turn's token is its child
  llm::LlmUsage prior_usage;                                 // spent on the turn's behalf already
  records::TurnPolicy policy;
  bool interrupt = false;
  bool designer = false;  // an "@designer" request
};

}  // namespace quorvex::start
