#pragma once
// The launch of a turn a program drives (the orchestrator's coding turns, the Designer's Coder, a
// Lite job's handoff, a peer's turn), made the one way: its window looked up once, its ids minted,
// its folder and deposit kept only when usable. The window's own turns are made
// from their request instead (check_turn_start).

#include <optional>
#include <string>

#include "agent/launch/turn_launch.h"
#include "llm/llm_usage.h"
#include "records/current_versions_deposit.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "records/stored/wake_tool_prefs.h"
#include "registry/window_routing.h"
#include "runtime/cancellation.h"
#include "support/json.h"

namespace quorvex::start {

// Which window a driven turn talks to: the job's, or the one its thread is bound to and else the job's.
enum class DrivenTurnWindow { kJob, kThreadElseJob };

struct DrivenTurn {
  std::string job_id;     // trimmed by the maker
  std::string thread_id;  // trimmed by the maker
  std::string text;       // as given: the driver settles its own text
  std::optional<records::HostTurnLlmOverlay> llm;
  std::optional<runtime::CancellationToken> cancel;  // the turn's token is its child
  records::TurnPolicy policy;
  DrivenTurnWindow window = DrivenTurnWindow::kJob;
  std::optional<std::string> workspace_root;     // kept when not blank, trimmed
  std::optional<records::CurrentVersionsDeposit> current_versions_deposit;
  records::WakeToolPrefs wake_tool_prefs;        // as the driver read them
  llm::LlmUsage prior_usage;
};

TurnLaunch driven_turn_launch(registry::WindowRouting& routing, DrivenTurn turn);

}  // namespace quorvex::start
