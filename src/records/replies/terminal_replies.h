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
struct BlockedReply {
  std::string action;  // send_input asks that `input` go to the command's standard input
  std::string input;
};
const RecordDescription<BlockedReply>& describe(Tag<BlockedReply>);

// `terminal_mid_flight_check`: a quiet, still-running command.
struct MidFlightReply {
  std::string action;  // continue | move_along | cannot_complete
  std::string answer;
  std::string command;  // the cure, for move_along
  std::string diagnosis;
  std::string alternative_approach_hint;
};
const RecordDescription<MidFlightReply>& describe(Tag<MidFlightReply>);

// `terminal_output_condense`: a condensed answer for a command with large output (its readers' texts
// name it "CondenseJson", as the reasoning condenser's reply is named too).
struct OutputCondenseReply {
  std::string answer;
  std::string suggested_next_command;
};
const RecordDescription<OutputCondenseReply>& describe(Tag<OutputCondenseReply>);

// `terminal_purpose_settlement`: the actionable substance of a finished command.
struct SettlementReply {
  std::string answer;
  std::string sanitized_command;
  std::string result_classification;
};
const RecordDescription<SettlementReply>& describe(Tag<SettlementReply>);

// From a JSON value.
Result<BlockedReply> read_blocked_json(const Json& value);
Result<MidFlightReply> read_mid_flight_json(const Json& value);
Result<OutputCondenseReply> read_terminal_condense_json(const Json& value);
Result<SettlementReply> read_settlement_json(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<BlockedReply> read_blocked_json_reply(std::string_view candidate);
Result<MidFlightReply> read_mid_flight_json_reply(std::string_view candidate);
Result<OutputCondenseReply> read_terminal_condense_json_reply(std::string_view candidate);
Result<SettlementReply> read_settlement_json_reply(std::string_view candidate);

}  // namespace quorvex::records::terminal
