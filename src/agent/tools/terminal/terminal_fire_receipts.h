#pragma once
// The records a settled terminal.run call answers with: a run that finished or is still live, a
// run whose large output was condensed, a run that will not complete, a `cd` that only changed
// the working folder, and a call settled without running anything. Each builds a complete
// TerminalToolResult, the text the model reads included; none fails.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/tools/terminal/purpose_settlement.h"
#include "agent/tools/terminal/terminal_tool_result.h"

namespace quorvex::tools {

// `command` is the command that ran, `emitted_command` the command as the model wrote it. With a
// settlement whose answer is not blank the receipt is the settled command line and the answer;
// otherwise the run's result text with its clipped output.
TerminalToolResult fire_terminal_run_receipt(const std::string& call_id, const std::string& command,
                                             const std::string& emitted_command, const TerminalEvent& event,
                                             const std::vector<std::string>& inspect_seats,
                                             const std::optional<PurposeSettlement>& settlement);

TerminalToolResult fire_condensed_output_receipt(const std::string& call_id, const std::string& command,
                                                 const std::string& emitted_command,
                                                 const TerminalEvent& event, const std::string& answer,
                                                 const std::string& suggested_next_command);

TerminalToolResult fire_cannot_complete_receipt(const std::string& call_id, const std::string& command,
                                                const std::string& emitted_command,
                                                const TerminalEvent& event, const std::string& diagnosis,
                                                const std::string& alternative_hint);

TerminalToolResult fire_cd_receipt(const std::string& call_id, const std::string& command,
                                   const std::filesystem::path& folder);

TerminalToolResult fire_architecture_settled_receipt(const std::string& call_id,
                                                     const std::filesystem::path& folder);

// Running, detached, ready_background or blocked_for_input.
bool is_live_terminal_status(std::string_view status);

// A folder as the records name it: its path, where what cannot be represented becomes the
// replacement character.
std::string terminal_folder_text(const std::filesystem::path& folder);

}  // namespace quorvex::tools
