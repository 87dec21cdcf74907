#include "agent/tools/terminal/terminal_fire_receipts.h"

#include "support/text.h"
#include "terminal/output_clipping.h"

namespace quorvex::tools {

namespace {

constexpr std::string_view kCdTail =
    "\ncwd persists across terminal.run calls \u2014 subsequent bare commands run from here.\n"
    "To run a command from a subfolder, `cd <dir>` first, or prefix: `cd <dir> && <command>`.";

TerminalToolResult common_record(const std::string& call_id) {
  TerminalToolResult record;
  record.id = call_id;
  record.name = "terminal.run";
  record.transport_tool_call_id = call_id;
  record.wire_kind = "terminal";
  return record;
}

void copy_event(TerminalToolResult& record, const TerminalEvent& event) {
  record.terminal_status = event.status;
  record.terminal_reason = event.reason;
  record.cwd = event.cwd;
  record.session_id = event.session_id;
  record.detected_urls = event.detected_urls;
  record.stdin_policy = event.stdin_policy;
  record.spawn_modality = event.spawn_modality;
  record.run_app_build_status = event.run_app_build_status;
  record.terminal_intent = event.intent;
  record.pid = event.pid;
  if (event.exit_code) record.exit_code = *event.exit_code;
}

// "\nran: <command>" when the model's command (trimmed, not empty) is not the one that ran.
std::string ran_line(const std::string& command, const std::string& emitted_command) {
  const std::string emitted = trimmed(emitted_command);
  const std::string ran = trimmed(command);
  return !emitted.empty() && emitted != ran ? "\nran: " + ran : std::string();
}

TerminalToolResult settled_without_running(const std::string& call_id, const std::filesystem::path& folder) {
  TerminalToolResult record = common_record(call_id);
  record.cwd = terminal_folder_text(folder);
  record.terminal_status = "completed";
  record.terminal_reason = "architecture_settled";
  record.exit_code = 0;
  record.architecture_settled = true;
  return record;
}

}  // namespace

std::string terminal_folder_text(const std::filesystem::path& folder) { return to_valid_utf8(folder.string()); }

bool is_live_terminal_status(std::string_view status) {
  return status == "running" || status == "detached" || status == "ready_background" ||
         status == "blocked_for_input";
}

TerminalToolResult fire_terminal_run_receipt(const std::string& call_id, const std::string& command,
                                             const std::string& emitted_command, const TerminalEvent& event,
                                             const std::vector<std::string>& inspect_seats,
                                             const std::optional<PurposeSettlement>& settlement) {
  TerminalToolResult record = common_record(call_id);
  record.command = command;
  record.emitted_command = emitted_command;
  copy_event(record, event);
  record.inspect_seats = inspect_seats;
  record.live = is_live_terminal_status(event.status);
  if (settlement) record.result_classification = settlement->result_classification;
  if (settlement && !trim_white_space(settlement->answer).empty()) {
    record.receipt_text = render_terminal_command_line(emitted_command, event, *settlement);
    record.purpose_settlement = render_settlement_lines(*settlement);
    record.summary = trimmed(settlement->answer);
  } else {
    record.receipt_text = terminal::render_terminal_result_text(event, emitted_command);
    record.stdout_text = terminal::clip_terminal_output(event.recent_output);
  }
  return record;
}

TerminalToolResult fire_condensed_output_receipt(const std::string& call_id, const std::string& command,
                                                 const std::string& emitted_command,
                                                 const TerminalEvent& event, const std::string& answer,
                                                 const std::string& suggested_next_command) {
  TerminalToolResult record = common_record(call_id);
  const std::string next = trimmed(suggested_next_command);
  record.receipt_text =
      "Terminal output was condensed (large output).\ncommand: " + trimmed(emitted_command) +
      "\nanswer: " + answer + ran_line(command, emitted_command) +
      (next.empty() ? std::string() : "\nsuggested_next_command: " + next);
  record.command = command;
  record.emitted_command = trimmed(emitted_command);
  copy_event(record, event);
  record.result_classification = "condensed";
  record.followup_fix_command = next;
  record.summary = trimmed(answer);
  return record;
}

TerminalToolResult fire_cannot_complete_receipt(const std::string& call_id, const std::string& command,
                                                const std::string& emitted_command,
                                                const TerminalEvent& event, const std::string& diagnosis,
                                                const std::string& alternative_hint) {
  TerminalToolResult record = common_record(call_id);
  const std::string hint = trimmed(alternative_hint);
  const std::string output = trimmed(terminal::clip_terminal_output(event.recent_output));
  record.receipt_text = "This command will not complete.\ncommand: " + trimmed(emitted_command) +
                        "\ndiagnosis: " + diagnosis + ran_line(command, emitted_command) +
                        (hint.empty() ? std::string() : "\nalternative_approach_hint: " + hint) +
                        (output.empty() ? std::string() : "\noutput:\n```text\n" + output + "\n```");
  record.command = command;
  record.emitted_command = trimmed(emitted_command);
  copy_event(record, event);
  record.result_classification = "cannot_complete";
  record.summary = trimmed(diagnosis);
  return record;
}

TerminalToolResult fire_cd_receipt(const std::string& call_id, const std::string& command,
                                   const std::filesystem::path& folder) {
  TerminalToolResult record = settled_without_running(call_id, folder);
  record.receipt_text = "cd settled the working directory: " + record.cwd + std::string(kCdTail);
  record.command = command;
  record.emitted_command = command;
  return record;
}

TerminalToolResult fire_architecture_settled_receipt(const std::string& call_id,
                                                     const std::filesystem::path& folder) {
  return settled_without_running(call_id, folder);
}

}  // namespace quorvex::tools
