#include "agent/tools/terminal/terminal_output_condense.h"

#include <utility>

#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/output_clipping.h"
#include "terminal/text_helpers.h"
#include "agent/tools/terminal/terminal_supervision_check.h"

namespace quorvex::tools {

bool is_large_terminal_output(const tools::TerminalEvent& event) {
  return character_count(terminal::join_kept_lines(event.recent_output)) >= kLargeTerminalOutputChars;
}

Json terminal_condense_input(std::string_view command, std::string_view bounded_tail) {
  Json instructions = Json::object();
  instructions["role"] = "A terminal command produced large output. Condense it for the coding agent.";
  instructions["outcomes"] = Json::array(
      {"answer \u2014 what happened, one concise paragraph (the agent reads this instead of the raw output)",
       "suggested_next_command \u2014 a better next call, or empty if the command already answered its "
       "intent"});
  instructions["rules"] = Json::array(
      {"Do not echo the raw output; the agent will not see it.",
       "answer must be a faithful summary of what the bounded response shows.",
       "Only set suggested_next_command when a concrete next call would help; otherwise leave it empty."});
  Json input = Json::object();
  input["command"] = std::string(command);
  input["instructions"] = std::move(instructions);
  input["terminal_response_bounded"] =
      trim_white_space(bounded_tail).empty() ? std::string("(empty)") : std::string(bounded_tail);
  return input;
}

runtime::Task<CondensedTerminalOutput> condense_terminal_output(std::string command,
                                                                const tools::TerminalEvent& event,
                                                                const tools::SideCallContext& side) {
  const std::string normalised = terminal::join_kept_lines(event.recent_output);
  const std::string tail =
      terminal::last_chars(terminal::join_kept_lines(normalised), kLargeTerminalOutputChars);
  Json input = terminal_condense_input(command, tail);
  auto ask = tools::run_terminal_supervision_check(side, std::string(tools::kTerminalOutputCondense),
                                                   std::move(input));
  std::optional<Json> verdict = co_await std::move(ask);
  CondensedTerminalOutput condensed{std::string(kCondenseFallbackAnswer), ""};
  if (!verdict) co_return condensed;
  std::string answer = string_member(*verdict, "answer");
  if (answer.empty()) co_return condensed;
  condensed.answer = std::move(answer);
  condensed.suggested_next_command = string_member(*verdict, "suggested_next_command");
  co_return condensed;
}

}  // namespace quorvex::tools
