#pragma once
// How one turn runs, decided by whoever starts it and carried unchanged to every stage, tool and
// side call of the turn: who started it, who drives it, who answers its approvals and questions,
// whether its written files are checked by a build afterwards, and the coding slot it fills.
//
// The window's turns run under window_turn_policy(); a window turn in the orchestrator's coding mode
// under orchestrated_window_turn_policy(); a turn the orchestrator starts itself under
// orchestrator_turn_policy().

#include <optional>
#include <string>
#include <string_view>


namespace quorvex::records {

// Who asked for the turn.
enum class TurnOrigin { kWindow, kOrchestrator, kPeer, kGateway };

// Who drives the turn from one wake to the next. The user's turns read the chat's stored thread and
// previous turns, lay out their mise en place and count tool calls against the window's budget; the
// orchestrator's turns carry the chat's CURRENT VERSIONS deposit instead and count wakes.
enum class TurnDriver { kUser, kOrchestrator };

// Who is asked: the user at the turn's window, or the orchestrator (which approved the work when it
// handed it out, and to whose proxy the turn's questions are posed).
enum class ApprovalAsker { kWindow, kOrchestrator };

struct TurnPolicy {
  TurnOrigin origin = TurnOrigin::kWindow;
  TurnDriver driver = TurnDriver::kUser;
  ApprovalAsker edit_approvals = ApprovalAsker::kWindow;  // edits of files that exist
  ApprovalAsker questions = ApprovalAsker::kWindow;       // the ask tool's questions
  bool build_check = false;                // the files a finished turn wrote are verified by a build
  std::optional<std::string> coding_slot;  // trimmed, lower-cased, not blank; none from the window

  bool operator==(const TurnPolicy&) const = default;
};

// A turn the user starts at a window.
TurnPolicy window_turn_policy();
// A turn the user starts at a window in the orchestrator's coding mode: the orchestrator drives it,
// its edits need no approval at the window and the files it wrote are verified.
TurnPolicy orchestrated_window_turn_policy();
// A turn the orchestrator starts and drives for one of its coding slots ("" or blank: none): it
// asks the orchestrator, not the window, and the files it wrote are verified.
TurnPolicy orchestrator_turn_policy(std::string_view coding_slot);
// A turn a remote caller starts: the window's policy but for its origin.
TurnPolicy remote_turn_policy(TurnOrigin origin);

// The feed's name of the turn's driver: "roduzazed" or "human".
const char* turn_mode_name(const TurnPolicy& policy);

}  // namespace quorvex::records
