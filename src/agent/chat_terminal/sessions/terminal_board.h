#pragma once
// The live terminal sessions of a chat as the model sees them: the TERMINAL STATUS board of each turn, the
// "Live:" list, and the choice of a session for terminal_send and terminal_stop by id or board slot (slots
// count from 1 in list order). These work on a copy of the host's listing (TerminalHost::
// list_chat_terminal_sessions); fetching it and the chat's shell folder is the caller's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "terminal/terminal_host.h"

namespace quorvex::tools {

// The sessions the agent may address, in their order: every one but those the app started for its own
// work (SessionOrigin::app: the dependency repair, the checks). Who started a session decides, never its
// command: a server the model started with `rm -rf node_modules && …` stays the model's. The one rule the
// terminal board, the slots of terminal_send and terminal_stop and the terminal offers follow.
std::vector<terminal::TerminalSessionSummary> addressable_terminal_sessions(
    const std::vector<terminal::TerminalSessionSummary>& sessions);

// The sessions without the app's own (a dependency repair, a check: those the app started itself,
// whatever their command says), in their order: those are never offered to the model
// (addressable_terminal_sessions).
std::vector<terminal::TerminalSessionSummary> hide_internal_terminal_sessions(
    std::vector<terminal::TerminalSessionSummary> sessions);

// The chat's live sessions as the model sees them, without the program's own (as above), in the host's
// order: the one list the board, the slots of terminal_send and terminal_stop and the terminal offers
// count over.
std::vector<terminal::TerminalSessionSummary> agent_terminal_sessions(terminal::TerminalHost& host,
                                                                      std::string_view chat_id);

// "blocked" for blocked_for_input, "ready" for ready_background, any other status as it is.
std::string_view board_status_word(std::string_view status);

// The command trimmed, cut to 47 characters and "…" when longer than 48, in backticks; "—" when blank.
std::string render_board_command(std::string_view command);

// "Live: none." or "Live:" and one "slot {n} {status} {command}" line per session.
std::string render_live_session_list(const std::vector<terminal::TerminalSessionSummary>& sessions);

// The session the requested text names: a session id, a slot number ("2", "slot 2"), or nothing when exactly
// one session is live. The errors end with the live session list.
Result<terminal::TerminalSessionSummary> resolve_terminal_session_slot(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view requested);

// The same with the slots of the board the model read (its sessions, slot by slot): a session there keeps
// its slot while it stays live, so a slot names the same session through a whole round, whatever ended or
// started in it; the sessions not on that board follow in the listing's order. A slot or id of a board
// session that has ended since is refused ("Board slot 2 (`npm run dev`) is no longer live."), never
// stood in for by another session. An empty board numbers the listing as it stands.
Result<terminal::TerminalSessionSummary> resolve_terminal_session_slot(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view requested,
    const std::vector<terminal::TerminalSessionSummary>& board);

// The "━━━ TERMINAL STATUS ━━━" board of the chat's live sessions and shell folder (blank when it has none);
// none when there are no sessions and no folder.
std::optional<std::string> render_terminal_status_board(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view shell_folder);

}  // namespace quorvex::tools
