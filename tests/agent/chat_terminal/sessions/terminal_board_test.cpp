// The TERMINAL STATUS board and the choice of a live session by id or board slot.

#include "agent/chat_terminal/sessions/terminal_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

using Summary = terminal::TerminalSessionSummary;

const std::vector<Summary> kThree = {
    {"desktoppty_a", "running", "npm run dev", "http://localhost:5173/"},
    {"7", "blocked_for_input", "npm init", ""},
    {"desktoppty_c", "ready_background",
     "python3 -m http.server 8000 --bind 127.0.0.1 --directory site/public", " "},
};

TEST(TerminalBoard, CommandsAndStatusWords) {
  EXPECT_EQ(render_board_command("  "), "\u2014");
  EXPECT_EQ(render_board_command(" ls "), "`ls`");
  const std::string exactly_48(48, 'x');
  EXPECT_EQ(render_board_command(exactly_48), "`" + exactly_48 + "`");
  std::string wide;
  for (int i = 0; i < 49; ++i) wide += "\u00e9";
  std::string wide_47;
  for (int i = 0; i < 47; ++i) wide_47 += "\u00e9";
  EXPECT_EQ(render_board_command(wide), "`" + wide_47 + "\u2026`");
  EXPECT_EQ(board_status_word("blocked_for_input"), "blocked");
  EXPECT_EQ(board_status_word("ready_background"), "ready");
  EXPECT_EQ(board_status_word("running"), "running");
  EXPECT_EQ(render_live_session_list({}), "Live: none.");
}

TEST(TerminalBoard, AddressableSessionsAreAllButTheAppsOwn) {
  using terminal::SessionOrigin;
  // Who started a session decides, never what its command says.
  const std::vector<terminal::TerminalSessionSummary> sessions{
      {"s1", "running", "npm run dev", "", SessionOrigin::agent},
      {"s2", "running", "pnpm install && echo dependency-store-repair", "", SessionOrigin::agent},
      {"s3", "running", "rm -rf node_modules && npm install", "", SessionOrigin::app},
      {"s4", "running", "rm -rf node_modules && npm run dev", "", SessionOrigin::agent},
      {"s5", "running", "npm test:followup-fix", "", SessionOrigin::agent},
      {"s6", "running", "npm run build", "", SessionOrigin::app}};
  std::vector<std::string> kept;
  for (const auto& session : addressable_terminal_sessions(sessions)) kept.push_back(session.session_id);
  EXPECT_EQ(kept, (std::vector<std::string>{"s1", "s2", "s4", "s5"}));
}

TEST(TerminalBoard, TheAppsOwnSessionsAreHiddenWhateverTheirCommand) {
  struct Case {
    const char* command;
    terminal::SessionOrigin origin;
  };
  using terminal::SessionOrigin;
  const Case cases[] = {
      {"pnpm install --config.dependency-store-repair=true", SessionOrigin::agent},
      {"npm run build:followup-fix", SessionOrigin::agent},
      {"  rm -rf node_modules && npm install", SessionOrigin::agent},
      {"  rm -rf node_modules && npm install", SessionOrigin::app},
      {"sudo rm -rf node_modules/.cache", SessionOrigin::agent},
      {"npm run build", SessionOrigin::app},
      {"npm run dev", SessionOrigin::agent},
      {"", SessionOrigin::agent},
  };
  std::vector<Summary> sessions;
  std::vector<Summary> kept;
  int n = 0;
  for (const Case& c : cases) {
    const Summary session{"s" + std::to_string(n++), "running", c.command, "", c.origin};
    sessions.push_back(session);
    if (c.origin == SessionOrigin::agent) kept.push_back(session);
  }
  EXPECT_EQ(hide_internal_terminal_sessions(sessions), kept);
}

// The board the model read keeps its slots: what ended leaves its slot refused, what started follows.
TEST(TerminalBoard, SlotsOfTheBoardTheModelReadKeepTheirSessions) {
  const Summary a{"desktoppty_a", "running", "sleep 1", ""};
  const Summary b{"desktoppty_b", "running", "sleep 2", ""};
  const Summary c{"desktoppty_c", "running", "sleep 3", ""};
  const Summary started{"desktoppty_0", "running", "sleep 4", ""};  // sorts before every other one
  const std::vector<Summary> board = {a, b, c};
  struct Case {
    std::vector<Summary> live;
    const char* requested;
    std::string chosen;
  };
  const std::string after_a = "Live:\nslot 2 running `sleep 2`\nslot 3 running `sleep 3`";
  const std::vector<Case> cases = {
      {{b, c}, "2", "desktoppty_b"},
      {{b, c}, "slot 3", "desktoppty_c"},
      {{b, c}, "1", "Board slot 1 (`sleep 1`) is no longer live.\n" + after_a},
      {{b, c}, "desktoppty_a", "Board slot 1 (`sleep 1`) is no longer live.\n" + after_a},
      {{b, c}, "4", "Board slot 4 is empty.\n" + after_a},
      {{c}, "2", "Board slot 2 (`sleep 2`) is no longer live.\nLive:\nslot 3 running `sleep 3`"},
      {{c}, "", "desktoppty_c"},
      {{started, a, b, c}, "1", "desktoppty_a"},
      {{started, a, b, c}, "3", "desktoppty_c"},
      {{started, a, b, c}, "4", "desktoppty_0"},
      {{started, b}, "",
       "2 sessions are live. Pass a board slot.\nLive:\nslot 2 running `sleep 2`\nslot 4 running `sleep 4`"},
  };
  for (const Case& k : cases) {
    auto chosen = resolve_terminal_session_slot(k.live, k.requested, board);
    EXPECT_EQ(chosen.ok() ? chosen->session_id : chosen.error(), k.chosen) << k.requested;
  }
  // With no board shown, the listing is numbered as it stands.
  auto plain = resolve_terminal_session_slot({started, a}, "1", {});
  EXPECT_EQ(plain.ok() ? plain->session_id : plain.error(), "desktoppty_0");
}

TEST(TerminalBoard, ChoosesASession) {
  const std::string list =
      "Live:\nslot 1 running `npm run dev`\nslot 2 blocked `npm init`\n"
      "slot 3 ready `python3 -m http.server 8000 --bind 127.0.0.1 --\u2026`";
  EXPECT_EQ(render_live_session_list(kThree), list);
  struct Case {
    std::vector<Summary> sessions;
    const char* requested;
    std::string chosen;  // the session id, or the error text
  };
  const std::vector<Summary> one = {kThree[0]};
  const std::vector<Case> cases = {
      {kThree, "slot 2", "7"},
      {kThree, " Slot3 ", "desktoppty_c"},
      {kThree, "+1", "desktoppty_a"},
      {kThree, "7", "7"},  // a session id wins over the slot number it looks like
      {kThree, "desktoppty_c", "desktoppty_c"},
      {one, "0", "desktoppty_a"},
      {one, "", "desktoppty_a"},
      {one, "whatever", "desktoppty_a"},
      {{}, "", "No live terminal session."},
      {kThree, "", "3 sessions are live. Pass a board slot.\n" + list},
      {{kThree[0], kThree[2]},
       "9",
       "Board slot 9 is empty.\nLive:\nslot 1 running `npm run dev`\n"
       "slot 2 ready `python3 -m http.server 8000 --bind 127.0.0.1 --\u2026`"},
      {kThree, "300", "No live session matched `300`.\n" + list},
      {kThree, "0", "No live session matched `0`.\n" + list},
      {kThree, "slot x", "No live session matched `slot x`.\n" + list},
  };
  for (const Case& c : cases) {
    auto chosen = resolve_terminal_session_slot(c.sessions, c.requested);
    EXPECT_EQ(chosen.ok() ? chosen->session_id : chosen.error(), c.chosen) << c.requested;
  }
}

TEST(TerminalBoard, RendersTheStatusBoard) {
  EXPECT_EQ(render_terminal_status_board({}, "  "), std::nullopt);
  EXPECT_EQ(render_terminal_status_board({}, " /work/app "),
            "\u2501\u2501\u2501 TERMINAL STATUS \u2501\u2501\u2501\n\ncwd: /work/app");
  EXPECT_EQ(render_terminal_status_board(kThree, "/work/app"),
            "\u2501\u2501\u2501 TERMINAL STATUS \u2501\u2501\u2501\n\ncwd: /work/app\n\n"
            "| slot | status  | command              |\n"
            "| 1    | running | `npm run dev`        |\n"
            "| 2    | blocked | `npm init`           |\n"
            "| 3    | ready   | `python3 -m http.server 8000 --bind 127.0.0.1 --\u2026` |\n"
            "slot 1 url: http://localhost:5173/");
  EXPECT_EQ(render_terminal_status_board({kThree[1]}, ""),
            "\u2501\u2501\u2501 TERMINAL STATUS \u2501\u2501\u2501\n\n"
            "| slot | status  | command              |\n"
            "| 1    | blocked | `npm init`           |");
}

}  // namespace
}  // namespace quorvex::tools
