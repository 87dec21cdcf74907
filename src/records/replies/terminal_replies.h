#pragma once
// Replies of the terminal supervision side calls. Every field is a text defaulted to "", so any
// object (or any array no longer than the field count) reads; the words a field may hold are the
// supervision's to interpret, the readers keep them as written.

#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::terminal {

// `terminal_blocked_decision`: what to do about a command waiting for input.
struct BlockedJson {
  std::string action;  // send_input asks that `input` go to the command's standard input
  std::string input;
};
const RecordDescription<BlockedJson>& describe(Tag<BlockedJson>);

// `terminal_mid_flight_check`: a quiet, still-running command.
struct MidFlightJson {
  std::string action;  // continue | move_along | cannot_complete
  std::string answer;
  std::string command;  // the cure, for move_along
  std::string diagnosis;
  std::string alternative_approach_hint;
};
const RecordDescription<MidFlightJson>& describe(Tag<MidFlightJson>);

// `terminal_output_condense`: a condensed answer for a command with large output. Not the reasoning
// condenser's record of the same name.
struct CondenseJson {
  std::string answer;
  std::string suggested_next_command;
};
const RecordDescription<CondenseJson>& describe(Tag<CondenseJson>);

// `terminal_purpose_settlement`: the actionable substance of a finished command.
struct SettlementJson {
  std::string answer;
  std::string sanitized_command;
  std::string result_classification;
};
const RecordDescription<SettlementJson>& describe(Tag<SettlementJson>);

// From a JSON value.
Result<BlockedJson> read_blocked_json(const Json& value);
Result<MidFlightJson> read_mid_flight_json(const Json& value);
Result<CondenseJson> read_terminal_condense_json(const Json& value);
Result<SettlementJson> read_settlement_json(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<BlockedJson> read_blocked_json_reply(std::string_view candidate);
Result<MidFlightJson> read_mid_flight_json_reply(std::string_view candidate);
Result<CondenseJson> read_terminal_condense_json_reply(std::string_view candidate);
Result<SettlementJson> read_settlement_json_reply(std::string_view candidate);

}  // namespace quorvex::records::terminal
