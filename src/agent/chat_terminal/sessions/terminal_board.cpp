#include "agent/chat_terminal/sessions/terminal_board.h"

#include <charconv>
#include <vector>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::size_t kBoardCommandChars = 48;

// The text followed by blanks up to `width` characters; a longer text is not cut.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t count = character_count(text);
  if (count < width) out.append(width - count, ' ');
  return out;
}

std::optional<unsigned> slot_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint8_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A live session and the board slot the model names it by.
struct SlottedSession {
  unsigned slot = 0;
  const terminal::TerminalSessionSummary* session = nullptr;
};

// The live sessions in the slots the model read: a session of `board` keeps its slot there while it is
// live, and those not on it follow in the listing's order. A board that was never shown numbers the
// listing as it stands.
std::vector<SlottedSession> slotted_sessions(const std::vector<terminal::TerminalSessionSummary>& live,
                                             const std::vector<terminal::TerminalSessionSummary>& board) {
  std::vector<SlottedSession> out;
  std::vector<bool> placed(live.size(), false);
  for (std::size_t i = 0; i < board.size(); ++i) {
    for (std::size_t j = 0; j < live.size(); ++j) {
      if (!placed[j] && live[j].session_id == board[i].session_id) {
        out.push_back(SlottedSession{static_cast<unsigned>(i + 1), &live[j]});
        placed[j] = true;
        break;
      }
    }
  }
  unsigned next = static_cast<unsigned>(board.size());
  for (std::size_t j = 0; j < live.size(); ++j) {
    if (!placed[j]) out.push_back(SlottedSession{++next, &live[j]});
  }
  return out;
}

std::string render_slotted_list(const std::vector<SlottedSession>& sessions) {
  if (sessions.empty()) return "Live: none.";
  std::string text = "Live:";
  for (const SlottedSession& entry : sessions) {
    text += "\nslot " + std::to_string(entry.slot) + " " + std::string(board_status_word(entry.session->status)) +
            " " + render_board_command(entry.session->command);
  }
  return text;
}

}  // namespace

std::vector<terminal::TerminalSessionSummary> addressable_terminal_sessions(
    const std::vector<terminal::TerminalSessionSummary>& sessions) {
  std::vector<terminal::TerminalSessionSummary> out;
  for (const terminal::TerminalSessionSummary& session : sessions) {
    if (session.origin != terminal::SessionOrigin::app) out.push_back(session);
  }
  return out;
}

std::vector<terminal::TerminalSessionSummary> hide_internal_terminal_sessions(
    std::vector<terminal::TerminalSessionSummary> sessions) {
  return addressable_terminal_sessions(sessions);
}

std::vector<terminal::TerminalSessionSummary> agent_terminal_sessions(terminal::TerminalHost& host,
                                                                      std::string_view chat_id) {
  return hide_internal_terminal_sessions(host.list_chat_terminal_sessions(chat_id));
}

std::string_view board_status_word(std::string_view status) {
  if (status == "blocked_for_input") return "blocked";
  if (status == "ready_background") return "ready";
  return status;
}

std::string render_board_command(std::string_view command) {
  const std::string_view text = trim_white_space(command);
  if (text.empty()) return "\u2014";
  if (character_count(text) > kBoardCommandChars) {
    return "`" + std::string(first_chars(text, kBoardCommandChars - 1)) + "\u2026`";
  }
  return "`" + std::string(text) + "`";
}

std::string render_live_session_list(const std::vector<terminal::TerminalSessionSummary>& sessions) {
  return render_slotted_list(slotted_sessions(sessions, {}));
}

Result<terminal::TerminalSessionSummary> resolve_terminal_session_slot(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view requested) {
  return resolve_terminal_session_slot(sessions, requested, {});
}

Result<terminal::TerminalSessionSummary> resolve_terminal_session_slot(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view requested,
    const std::vector<terminal::TerminalSessionSummary>& board) {
  const std::vector<SlottedSession> slotted = slotted_sessions(sessions, board);
  const std::string_view text = trim_white_space(requested);
  if (text.empty()) {
    if (slotted.empty()) return Err("No live terminal session.");
    if (slotted.size() == 1) return *slotted.front().session;
    return Err(std::to_string(slotted.size()) + " sessions are live. Pass a board slot.\n" +
               render_slotted_list(slotted));
  }
  for (const SlottedSession& entry : slotted) {
    if (entry.session->session_id == text) return *entry.session;
  }
  // A session the board showed that has ended since is never stood in for by another one.
  auto ended = [&](const terminal::TerminalSessionSummary& shown, std::size_t slot) {
    return Err("Board slot " + std::to_string(slot) + " (" + render_board_command(shown.command) +
               ") is no longer live.\n" + render_slotted_list(slotted));
  };
  for (std::size_t i = 0; i < board.size(); ++i) {
    if (board[i].session_id == text) return ended(board[i], i + 1);
  }
  std::string_view number = text;
  if (number.substr(0, 4) == "slot" || number.substr(0, 4) == "Slot")
    number = trim_white_space(number.substr(4));
  const std::optional<unsigned> slot = slot_number(number);
  if (slot && *slot >= 1) {
    for (const SlottedSession& entry : slotted) {
      if (entry.slot == *slot) return *entry.session;
    }
    if (*slot <= board.size()) return ended(board[*slot - 1], *slot);
    return Err("Board slot " + std::to_string(*slot) + " is empty.\n" + render_slotted_list(slotted));
  }
  if (slotted.size() == 1) return *slotted.front().session;
  return Err("No live session matched `" + std::string(text) + "`.\n" + render_slotted_list(slotted));
}

std::optional<std::string> render_terminal_status_board(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view shell_folder) {
  const std::string_view folder = trim_white_space(shell_folder);
  if (sessions.empty() && folder.empty()) return std::nullopt;
  std::vector<std::string> lines = {"\u2501\u2501\u2501 TERMINAL STATUS \u2501\u2501\u2501", ""};
  if (!folder.empty()) {
    lines.push_back("cwd: " + std::string(folder));
    if (!sessions.empty()) lines.emplace_back();
  }
  if (!sessions.empty()) {
    lines.emplace_back("| slot | status  | command              |");
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      lines.push_back("| " + std::to_string(i + 1) + "    | " +
                      padded(board_status_word(sessions[i].status), 7) + " | " +
                      padded(render_board_command(sessions[i].command), 20) + " |");
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      if (!trim_white_space(sessions[i].first_url).empty()) {
        lines.push_back("slot " + std::to_string(i + 1) + " url: " + sessions[i].first_url);
      }
    }
  }
  return join_lines(lines);
}

}  // namespace quorvex::tools
