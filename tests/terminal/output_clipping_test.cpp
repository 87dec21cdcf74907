// Terminal output as the agent reads it: the line filter, the head-and-tail clip and the receipt text.

#include "terminal/output_clipping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/text_clip.h"

namespace quorvex::terminal {
namespace {

std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(OutputClipping, KeepsLinesThatNameNoIgnoredFolder) {
  struct Case {
    const char* line;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"compiled 3 files", true},
      {"", false},
      {" \t\r", false},
      {"\u3000", false},
      {"node_modules/react/index.js loaded", false},
      {"see ./dist/app.js", false},
      {"C:\\work\\build\\out.o", false},
      {"error in `target`", false},
      {"a|.git|b", false},
      {"warn:coverage,now", false},
      {"rebuild done", true},
      {"src/distance.ts:3:4 error", true},
      {"Code Cache", true},  // a name with a blank is never one word
      // The jail's own notes are kept whatever they name.
      {"sh: 1: cannot create .git/hooks/pre-commit: Read-only file system", false},
      {"[The jail refused /w/.git/hooks/pre-commit: git reads it as settings. It is not the file's own permissions.]", true},
      {"  [Quorvex moved /w/.git/commondir aside to commondir.refused: it points a git folder elsewhere.]", true},
      {"[The jail refused /w/.git/config: unfinished", false},
  };
  for (const Case& c : cases) EXPECT_EQ(keep_output_line(c.line), c.kept) << c.line;
  EXPECT_EQ(join_kept_lines("a\r\n\n  \nnode_modules/x\n  b  \r\nc"), "a\n  b  \nc");
}

TEST(OutputClipping, KeptLinesEndBeforeTheirLineEnding) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(lines_without_ignored_paths("a\r\n\n  \nnode_modules/x\n  b  \r\nc\n"), (Lines{"a", "  b  ", "c"}));
  EXPECT_EQ(lines_without_ignored_paths("x\ry\r\n"), (Lines{"x\ry"}));  // a lone carriage return stays
  EXPECT_TRUE(lines_without_ignored_paths("\n\r\n \n").empty());
  EXPECT_TRUE(lines_without_ignored_paths("").empty());
  // The clip counts and joins the same lines: CR LF output comes out with plain line feeds.
  EXPECT_EQ(clip_terminal_output("one\r\ntwo\r\n"), "one\ntwo");
}

TEST(OutputClipping, ClipsToHeadAndTailLines) {
  struct Case {
    std::string output;
    std::string expected;
  };
  const std::string noise = "\n\n   \nnode_modules/.bin/vite\n";
  std::string exactly_120 = numbered_lines(1, 120);
  exactly_120.pop_back();
  const std::vector<Case> cases = {
      {numbered_lines(1, 120), exactly_120},
      {noise + numbered_lines(1, 60) + noise + numbered_lines(61, 120) + noise, exactly_120},
      {numbered_lines(1, 121), numbered_lines(1, 60) + "[truncated 1 lines]\n" +
                                   numbered_lines(62, 121).substr(0, numbered_lines(62, 121).size() - 1)},
      {"\n \n\t\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_terminal_output(c.output), c.expected);

  // Long lines: the clipped text keeps its last 12000 characters, losing the head and the marker.
  std::string long_lines;
  for (int i = 0; i < 200; ++i) long_lines += std::to_string(i % 10) + std::string(199, 'x') + "\n";
  const std::string clipped = clip_terminal_output(long_lines);
  EXPECT_EQ(clipped.size(), 12000u);
  EXPECT_EQ(clipped.find("[truncated"), std::string::npos);
  EXPECT_EQ(clipped.substr(clipped.size() - 200), "9" + std::string(199, 'x'));

  // Characters, not bytes.
  std::string wide;
  for (int i = 0; i < 13000; ++i) wide += "\xE2\x82\xAC";
  EXPECT_EQ(character_count(clip_terminal_output(wide)), 12000u);
}

TerminalEvent finished_event(std::string intent, std::string status, std::string output) {
  TerminalEvent event;
  event.status = std::move(status);
  event.reason = "process_exited";
  event.command = "make all";
  event.cwd = "/work/app";
  event.session_id = "desktoppty_0123";
  event.intent = std::move(intent);
  event.exit_code = 0;
  event.recent_output = std::move(output);
  event.stdin_policy = "closed";
  event.spawn_modality = "pipe_finite";
  return event;
}

TEST(OutputClipping, RendersFinishedCommands) {
  struct Case {
    const char* name;
    TerminalEvent event;
    std::string displayed;
    std::string expected;
  };
  TerminalEvent failed_silent = finished_event("terminal_command", "failed", " \n");
  failed_silent.exit_code = 2;
  TerminalEvent running = finished_event("terminal_command", "running", "half way\n");
  running.reason = "running_boundary_timeout";
  running.exit_code.reset();
  TerminalEvent verify_done = finished_event("verify_project", "completed", "");
  TerminalEvent verify_failed = finished_event("verify_project", "failed", "");
  verify_failed.exit_code = 1;
  TerminalEvent verify_output = finished_event("verify_project", "failed", "a\n\nnode_modules/x\nb");
  TerminalEvent verify_located = verify_output;
  verify_located.run_app_build_status = "failed";
  verify_located.run_app_build_errors = {{"parse_error", "src/a.ts", 3}};
  TerminalEvent blocked = finished_event("prepare_project", "blocked_for_input", "Proceed? (y/N)\n\n");
  blocked.reason = "stdin_quiet_after_output";
  blocked.exit_code.reset();
  TerminalEvent plain_prompt = blocked;
  plain_prompt.intent = "terminal_command";
  TerminalEvent no_command = finished_event("", "stopped", "");
  no_command.reason = "stopped";
  no_command.command = "  ";
  no_command.cwd = "";
  no_command.exit_code.reset();

  const std::vector<Case> cases = {
      {"plain command", finished_event("terminal_command", "completed", "built\n\nnode_modules/a\nok\n"), "",
       "Terminal Command Receipt\nstatus: completed\ncommand: make all\ncwd: /work/app\nexit_code: 0\n"
       "recent_output:\n```text\nbuilt\nok\n```"},
      {"failed without output", failed_silent, "make",
       "Terminal Command Receipt\nstatus: failed\ncommand: make\nran: make all\ncwd: /work/app\nexit_code: "
       "2\n"
       "current_result:\n- failure: command exited non-zero"},
      {"running", running, " make all ",
       "Terminal Command Receipt\nstatus: running\nreason: running_boundary_timeout\ncommand: make all\n"
       "cwd: /work/app"},
      {"verification completed", verify_done, "",
       "Terminal Command Receipt\nintent: verify_project\nstatus: completed\ncommand: make all\ncwd: "
       "/work/app\n"
       "exit_code: 0\nResult:\n- no compiler errors"},
      {"verification failed", verify_failed, "",
       "Terminal Command Receipt\nintent: verify_project\nstatus: failed\ncommand: make all\ncwd: /work/app\n"
       "exit_code: 1\nResult:\n- no compiler markers in output"},
      {"verification output unfiltered", verify_output, "",
       "Terminal Command Receipt\nintent: verify_project\nstatus: failed\ncommand: make all\ncwd: /work/app\n"
       "exit_code: 0\nResult:\n```text\na\n\nnode_modules/x\nb\n```"},
      {"verification output with errors filtered", verify_located, "",
       "Terminal Command Receipt\nintent: verify_project\nstatus: failed\ncommand: make all\ncwd: /work/app\n"
       "exit_code: 0\nResult:\n```text\na\nb\n```"},
      {"verification prompt", blocked, "",
       "Terminal Command Receipt\nintent: prepare_project\nstatus: blocked_for_input\n"
       "reason: stdin_quiet_after_output\ncommand: make all\ncwd: /work/app\nprompt:\n```text\nProceed? "
       "(y/N)\n```"},
      {"plain prompt", plain_prompt, "",
       "Terminal Command Receipt\nstatus: blocked_for_input\nreason: stdin_quiet_after_output\n"
       "command: make all\ncwd: /work/app\nprompt:\n```text\nProceed? (y/N)\n```"},
      {"no command", no_command, "", "Terminal Command Receipt\nstatus: stopped\nreason: stopped"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_terminal_result_text(c.event, c.displayed), c.expected) << c.name;
  }
}

TEST(OutputClipping, RendersDevServers) {
  TerminalEvent event =
      finished_event("run_app", "ready_background", "VITE ready\n  http://localhost:5173/\n");
  event.reason = "app_url_detected";
  event.command = "npm run dev";
  event.exit_code.reset();
  event.detected_urls = {"http://localhost:5173/", "http://192.168.1.2:5173/"};
  event.run_app_build_status = "ready";
  EXPECT_EQ(render_terminal_result_text(event, ""),
            "Terminal Command Receipt\nintent: run_app\nstatus: ready_background\nreason: app_url_detected\n"
            "command: npm run dev\ncwd: /work/app\ndetected_urls:\n- http://localhost:5173/\n"
            "- http://192.168.1.2:5173/\ncurrent_result:\n- app_url: http://localhost:5173/\n"
            "- run_app_outcome: ready\n- process_url: http://localhost:5173/");

  event.detected_urls.clear();
  event.run_app_build_status = "";
  event.reason = "long_running_ready_timeout";
  EXPECT_EQ(render_terminal_result_text(event, ""),
            "Terminal Command Receipt\nintent: run_app\nstatus: ready_background\n"
            "reason: long_running_ready_timeout\ncommand: npm run dev\ncwd: /work/app\ncurrent_result:\n"
            "- app_url: not detected yet\n- run_app_outcome: ready");

  event.detected_urls = {"http://localhost:5173/"};
  event.run_app_build_status = "failed";
  event.reason = "run_app_build_failed";
  for (std::uint32_t line = 1; line <= 6; ++line) {
    event.run_app_build_errors.push_back({"parse_error", "src/App.tsx", line});
  }
  EXPECT_EQ(
      render_terminal_result_text(event, ""),
      "Terminal Command Receipt\nintent: run_app\nstatus: ready_background\nreason: run_app_build_failed\n"
      "command: npm run dev\ncwd: /work/app\ndetected_urls:\n- http://localhost:5173/\ncurrent_result:\n"
      "- run_app_outcome: failed\n- build_status: failed\n- build_error: src/App.tsx:1 parse_error\n"
      "- build_error: src/App.tsx:2 parse_error\n- build_error: src/App.tsx:3 parse_error\n"
      "- build_error: src/App.tsx:4 parse_error\n- process_url: http://localhost:5173/");
}

TEST(OutputClipping, RecentOutputIsLeftOutFrom33000Characters) {
  for (std::size_t size : {32999u, 33000u}) {
    // Multi-byte characters: the limit counts characters, not bytes.
    std::string output;
    for (std::size_t i = 0; i < size; ++i) output += (i % 100 == 50) ? "\n" : "\xC3\xA9";
    const std::string text =
        render_terminal_result_text(finished_event("deploy_app", "completed", output), "");
    EXPECT_EQ(text.find("recent_output:") != std::string::npos, size == 32999u) << size;
  }
}

TEST(OutputClipping, BoundedJoinIsTheWholeJoinUpToItsLimit) {
  // Ignored-folder lines, blank lines, carriage returns and multi-byte characters around the limit.
  const std::vector<std::string> texts = {
      "",
      "\n\n",
      "one",
      "one\ntwo\n",
      "one\r\nnode_modules/x\n\n  two  \r\nthree",
      "\xC3\xA9\xC3\xA9\n\xE2\x82\xAC\ndist/a.js\nzz\n",
      "\xFF\xFE\nab\n",
      numbered_lines(1, 400),
  };
  for (const std::string& text : texts) {
    const std::string whole = join_kept_lines(text);
    const std::size_t chars = character_count(whole);
    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                              chars > 0 ? chars - 1 : 0, chars, chars + 1, std::size_t{33000}}) {
      const std::optional<std::string> bounded = join_kept_lines_within(text, limit);
      if (chars <= limit) {
        ASSERT_TRUE(bounded.has_value()) << text << " / " << limit;
        EXPECT_EQ(*bounded, whole) << text << " / " << limit;
      } else {
        EXPECT_FALSE(bounded.has_value()) << text << " / " << limit;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex::terminal
