#pragma once
// A terminal.run output too large for the agent to read. The output is measured after the line
// filter; from 33000 characters on it is withheld, and its last 33000 characters go to the
// condense side call, whose one-paragraph answer (and maybe a better next command) the agent reads
// instead. The raw output beyond that tail never leaves the application.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/side_call_context/side_call_context.h"
#include "records/description.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

// Characters (code points) of filtered output from which the output is condensed, and the length
// of the tail sent.
inline constexpr std::size_t kLargeTerminalOutputChars = 33000;

inline constexpr std::string_view kCondenseFallbackAnswer =
    "Large terminal output was withheld. The condense side call produced no summary.";

// Whether the event's recent output, through the terminal line filter, has 33000 characters or more.
bool is_large_terminal_output(const tools::TerminalEvent& event);

// What the condense side call is asked: {command, instructions: {outcomes, role, rules},
// terminal_response_bounded: the tail, or "(empty)" when it is blank}.
struct TerminalCondenseInstructions {
  std::vector<std::string> outcomes;
  std::string role;
  std::vector<std::string> rules;
};
const records::RecordDescription<TerminalCondenseInstructions>& describe(records::Tag<TerminalCondenseInstructions>);
struct TerminalCondenseInput {
  std::string command;
  TerminalCondenseInstructions instructions;
  std::string bounded_tail;  // `terminal_response_bounded`
};
const records::RecordDescription<TerminalCondenseInput>& describe(records::Tag<TerminalCondenseInput>);
TerminalCondenseInput terminal_condense_input(std::string_view command, std::string_view bounded_tail);

// The side call's answer, read loosely (read_tool_input_or_empty): both members trimmed, one that is
// no text empty; without an answer the fallback stands.
struct CondensedTerminalOutput {
  std::string answer;                  // never empty
  std::string suggested_next_command;  // may be empty
  bool operator==(const CondensedTerminalOutput&) const = default;
};
const records::RecordDescription<CondensedTerminalOutput>& describe(records::Tag<CondensedTerminalOutput>);

// Never fails: without a verdict, or with a blank answer, the fallback answer and no suggestion.
runtime::Task<CondensedTerminalOutput> condense_terminal_output(std::string command,
                                                                const tools::TerminalEvent& event,
                                                                const tools::SideCallContext& side);

}  // namespace quorvex::tools
