#include "agent/tools/terminal/terminal_output_condense.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/output_clipping.h"
#include "terminal/text_helpers.h"
#include "agent/tools/terminal/terminal_supervision_check.h"

namespace quorvex::tools {

bool is_large_terminal_output(const tools::TerminalEvent& event) {
  // Large once the kept lines reach the limit: the lines past it need no look.
  return !terminal::join_kept_lines_within(event.recent_output, kLargeTerminalOutputChars - 1);
}

const records::RecordDescription<TerminalCondenseInstructions>& describe(
    records::Tag<TerminalCondenseInstructions>) {
  using R = TerminalCondenseInstructions;
  static const auto description = records::RecordDescription<R>("TerminalCondenseInstructions")
                                      .required("outcomes", &R::outcomes)
                                      .required("role", &R::role)
                                      .required("rules", &R::rules);
  return description;
}

const records::RecordDescription<TerminalCondenseInput>& describe(records::Tag<TerminalCondenseInput>) {
  using R = TerminalCondenseInput;
  static const auto description = records::RecordDescription<R>("TerminalCondenseInput")
                                      .required("command", &R::command)
                                      .required("instructions", &R::instructions)
                                      .required("terminal_response_bounded", &R::bounded_tail);
  return description;
}

TerminalCondenseInput terminal_condense_input(std::string_view command, std::string_view bounded_tail) {
  TerminalCondenseInstructions instructions{
      {"answer \u2014 what happened, one concise paragraph (the agent reads this instead of the raw output)",
       "suggested_next_command \u2014 a better next call, or empty if the command already answered its "
       "intent"},
      "A terminal command produced large output. Condense it for the coding agent.",
      {"Do not echo the raw output; the agent will not see it.",
       "answer must be a faithful summary of what the bounded response shows.",
       "Only set suggested_next_command when a concrete next call would help; otherwise leave it empty."}};
  return {std::string(command), std::move(instructions),
          trim_white_space(bounded_tail).empty() ? std::string("(empty)") : std::string(bounded_tail)};
}

const records::RecordDescription<CondensedTerminalOutput>& describe(records::Tag<CondensedTerminalOutput>) {
  using R = CondensedTerminalOutput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("CondensedTerminalOutput")
          .field("answer", &R::answer, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("suggested_next_command", &R::suggested_next_command, Presence::kDefaulted,
                 read_trimmed_text_or_empty);
  return description;
}

runtime::Task<CondensedTerminalOutput> condense_terminal_output(std::string command,
                                                                const tools::TerminalEvent& event,
                                                                const tools::SideCallContext& side) {
  const std::string normalised = terminal::join_kept_lines(event.recent_output);
  const std::string tail =
      terminal::last_chars(terminal::join_kept_lines(normalised), kLargeTerminalOutputChars);
  Json input = records::to_json_value(terminal_condense_input(command, tail));
  auto ask = tools::run_terminal_supervision_check(side, std::string(tools::kTerminalOutputCondense),
                                                   std::move(input));
  std::optional<Json> verdict = co_await std::move(ask);
  CondensedTerminalOutput condensed{std::string(kCondenseFallbackAnswer), ""};
  if (!verdict) co_return condensed;
  CondensedTerminalOutput answered = read_tool_input_or_empty<CondensedTerminalOutput>(*verdict);
  if (answered.answer.empty()) co_return condensed;
  co_return answered;
}

}  // namespace quorvex::tools
