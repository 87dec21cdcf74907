#include "agent/tools/shared/terminal_sessions/terminal_board.h"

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

bool is_internal_session(std::string_view command) {
  const std::string_view text = trim_white_space(command);
  return text.find("dependency-store-repair") != std::string_view::npos ||
         text.find(":followup-fix") != std::string_view::npos || text.starts_with("rm -rf node_modules &&") ||
         text.starts_with("sudo rm -rf node_modules");
}

}  // namespace

std::vector<terminal::TerminalSessionSummary> hide_internal_terminal_sessions(
    std::vector<terminal::TerminalSessionSummary> sessions) {
  std::erase_if(sessions, [](const terminal::TerminalSessionSummary& session) {
    return is_internal_session(session.command);
  });
  return sessions;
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
  if (sessions.empty()) return "Live: none.";
  std::string text = "Live:";
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    text += "\nslot " + std::to_string(i + 1) + " " + std::string(board_status_word(sessions[i].status)) +
            " " + render_board_command(sessions[i].command);
  }
  return text;
}

Result<terminal::TerminalSessionSummary> resolve_terminal_session_slot(
    const std::vector<terminal::TerminalSessionSummary>& sessions, std::string_view requested) {
  const std::string_view text = trim_white_space(requested);
  if (text.empty()) {
    if (sessions.empty()) return Err("No live terminal session.");
    if (sessions.size() == 1) return sessions.front();
    return Err(std::to_string(sessions.size()) + " sessions are live. Pass a board slot.\n" +
               render_live_session_list(sessions));
  }
  for (const terminal::TerminalSessionSummary& session : sessions) {
    if (session.session_id == text) return session;
  }
  std::string_view number = text;
  if (number.substr(0, 4) == "slot" || number.substr(0, 4) == "Slot")
    number = trim_white_space(number.substr(4));
  const std::optional<unsigned> slot = slot_number(number);
  if (slot && *slot >= 1) {
    if (*slot <= sessions.size()) return sessions[*slot - 1];
    return Err("Board slot " + std::to_string(*slot) + " is empty.\n" + render_live_session_list(sessions));
  }
  if (sessions.size() == 1) return sessions.front();
  return Err("No live session matched `" + std::string(text) + "`.\n" + render_live_session_list(sessions));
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
