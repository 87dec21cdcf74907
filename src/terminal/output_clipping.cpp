#include "terminal/output_clipping.h"

#include <span>
#include <vector>

#include "paths/ignore_defaults.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/command_intent.h"
#include "terminal/jail_refusal_notes.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal {
namespace {

constexpr std::size_t kRecentOutputMaxChars = 32999;
constexpr std::size_t kShownBuildErrors = 4;
constexpr std::size_t kVerificationErrorLines = 60;
constexpr std::size_t kVerificationTailLines = 20;
constexpr std::size_t kPromptLines = 20;

bool is_word_separator(char32_t code_point) {
  return is_white_space(code_point) || code_point == ',' || code_point == ':' || code_point == ';' ||
         code_point == '`' || code_point == '|';
}

void add_fenced(std::vector<std::string>& lines, std::string_view text) {
  lines.emplace_back("```text");
  lines.emplace_back(text);
  lines.emplace_back("```");
}

void add_prompt_block(std::vector<std::string>& lines, std::string_view recent_output) {
  std::string prompt = last_lines(join_kept_lines(recent_output), kPromptLines);
  if (prompt.empty()) return;
  lines.emplace_back("prompt:");
  add_fenced(lines, prompt);
}

void add_run_app_block(std::vector<std::string>& lines, const TerminalEvent& event) {
  const std::string build_status = event.run_app_build_status.empty() ? "ready" : event.run_app_build_status;
  lines.emplace_back("current_result:");
  if (build_status != "failed") {
    lines.push_back("- app_url: " + (event.detected_urls.empty() ? std::string("not detected yet")
                                                                 : event.detected_urls.front()));
    lines.emplace_back("- run_app_outcome: ready");
  } else {
    lines.emplace_back("- run_app_outcome: failed");
    lines.emplace_back("- build_status: failed");
    std::size_t shown = 0;
    for (const ParseErrorRecord& error : event.run_app_build_errors) {
      if (shown++ == kShownBuildErrors) break;
      lines.push_back("- build_error: " + error.path + ":" + std::to_string(error.line) + " " + error.kind);
    }
  }
  if (!event.detected_urls.empty()) lines.push_back("- process_url: " + event.detected_urls.front());
}

void add_verification_block(std::vector<std::string>& lines, const TerminalEvent& event) {
  const std::string& status = event.status;
  if (status == "blocked_for_input") {
    add_prompt_block(lines, event.recent_output);
    return;
  }
  if (status != "failed" && status != "stopped" && status != "completed") return;
  lines.emplace_back("Result:");
  if (!event.run_app_build_errors.empty()) {
    std::string located = last_lines(join_kept_lines(event.recent_output), kVerificationErrorLines);
    if (!located.empty()) add_fenced(lines, located);
    return;
  }
  std::string tail = last_lines(event.recent_output, kVerificationTailLines);
  if (!tail.empty()) {
    add_fenced(lines, tail);
  } else {
    lines.emplace_back(status == "completed" ? "- no compiler errors" : "- no compiler markers in output");
  }
}

}  // namespace

bool keep_output_line(std::string_view line) {
  std::string_view text = trim_white_space(line);
  if (text.empty()) return false;
  // The jail's own word on what it refused is what the reader most needs, whatever folder it names.
  if (is_jail_note(text)) return true;
  std::size_t word_start = 0;
  auto names_ignored_folder = [&](std::size_t end) {
    std::string_view word = trim_white_space(text.substr(word_start, end - word_start));
    return !word.empty() && paths::has_default_ignored_component(word);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8_at(text, pos, code_point);
    if (length == 0) {
      ++pos;
      continue;
    }
    if (is_word_separator(code_point)) {
      if (names_ignored_folder(pos)) return false;
      word_start = pos + length;
    }
    pos += length;
  }
  return !names_ignored_folder(text.size());
}

std::vector<std::string_view> lines_without_ignored_paths(std::string_view text) {
  std::vector<std::string_view> kept;
  for_each_line(text, [&](std::string_view line) {
    if (keep_output_line(line)) kept.push_back(line);
  });
  return kept;
}

std::string join_kept_lines(std::string_view text) { return join_lines(lines_without_ignored_paths(text)); }

std::optional<std::string> join_kept_lines_within(std::string_view text, std::size_t max_chars) {
  std::string joined;
  std::size_t chars = 0;
  bool first = true;
  bool over = false;
  for_each_line(text, [&](std::string_view line) {
    if (!keep_output_line(line)) return true;
    const std::size_t added = character_count(line) + (first ? 0 : 1);
    if (added > max_chars - chars) {
      over = true;
      return false;
    }
    if (!first) joined += '\n';
    joined += line;
    chars += added;
    first = false;
    return true;
  });
  if (over) return std::nullopt;
  return joined;
}

std::string clip_head_and_tail_lines(std::span<const std::string_view> lines) {
  if (lines.size() <= kClipHeadLines + kClipTailLines) return join_lines(lines);
  std::string clipped = join_lines(lines.first(kClipHeadLines));
  clipped += "\n[truncated " + std::to_string(lines.size() - kClipHeadLines - kClipTailLines) + " lines]\n";
  clipped += join_lines(lines.last(kClipTailLines));
  return clipped;
}

std::string clip_terminal_output(std::string_view output) {
  const std::vector<std::string_view> lines = lines_without_ignored_paths(output);
  return last_chars(clip_head_and_tail_lines(lines), kClipMaxChars);
}

std::string render_terminal_result_text(const TerminalEvent& event, std::string_view displayed_command) {
  std::vector<std::string> lines;
  lines.emplace_back("Terminal Command Receipt");
  if (!event.intent.empty() && event.intent != "terminal_command") lines.push_back("intent: " + event.intent);
  lines.push_back("status: " + event.status);
  if (!event.reason.empty() && event.reason != "process_exited") lines.push_back("reason: " + event.reason);

  const std::string_view ran = trim_white_space(event.command);
  std::string_view shown = trim_white_space(displayed_command);
  if (shown.empty()) shown = ran;
  if (!shown.empty()) {
    lines.push_back("command: " + std::string(shown));
    if (!ran.empty() && ran != shown) lines.push_back("ran: " + std::string(ran));
  }
  if (!event.cwd.empty()) lines.push_back("cwd: " + event.cwd);
  if (event.exit_code) lines.push_back("exit_code: " + std::to_string(*event.exit_code));
  if (!event.detected_urls.empty()) {
    lines.emplace_back("detected_urls:");
    for (const std::string& url : event.detected_urls) lines.push_back("- " + url);
  }

  const std::string& status = event.status;
  const bool verification = is_verification_intent(event.intent);
  const bool output_blank = trim_white_space(event.recent_output).empty();
  if (status == "ready_background" && event.intent == "run_app") {
    add_run_app_block(lines, event);
  } else if (verification) {
    add_verification_block(lines, event);
  } else if (status == "failed" && output_blank) {
    lines.emplace_back("current_result:");
    lines.emplace_back("- failure: command exited non-zero");
  } else if (status == "blocked_for_input") {
    add_prompt_block(lines, event.recent_output);
  }

  const bool live = status == "running" || status == "ready_background" || status == "blocked_for_input";
  if (!live && !verification && !output_blank) {
    const std::optional<std::string> joined = join_kept_lines_within(event.recent_output, kRecentOutputMaxChars);
    if (joined && !joined->empty()) {
      lines.emplace_back("recent_output:");
      add_fenced(lines, *joined);
    }
  }
  return join_lines(lines);
}

}  // namespace quorvex::terminal
