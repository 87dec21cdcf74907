#pragma once
// Replies of the side calls that watch over a coding agent's turn: the quality gate, the reasoning
// bail-out and the reasoning condenser. Every field is a text defaulted to "", kept as written.

#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::turn_gate {

// `vantor_quality_gate`.
struct QualityGateVerdict {
  std::string transition;  // the first sentence the user sees
  std::string verdict;     // acceptable | polish_only | redo, as the model wrote it
  std::string next_pass;
  std::string agent_instruction;
};
const RecordDescription<QualityGateVerdict>& describe(Tag<QualityGateVerdict>);

// `vantor_reasoning_bailout` and `roduzazed_reasoning_bailout`.
struct BailoutReply {
  std::string decisions;
  std::string next_move;
};
const RecordDescription<BailoutReply>& describe(Tag<BailoutReply>);

// `vantor_reasoning_condense` (its readers' texts name it "CondenseJson", as the terminal output
// condense reply is named too).
struct CondenseReply {
  std::string condensed;
};
const RecordDescription<CondenseReply>& describe(Tag<CondenseReply>);

// From a JSON value.
Result<QualityGateVerdict> read_quality_gate_reply(const Json& value);
Result<BailoutReply> read_bailout_json(const Json& value);
Result<CondenseReply> read_reasoning_condense_json(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<QualityGateVerdict> read_quality_gate_json_reply(std::string_view candidate);
Result<BailoutReply> read_bailout_json_reply(std::string_view candidate);
Result<CondenseReply> read_reasoning_condense_json_reply(std::string_view candidate);

}  // namespace quorvex::records::turn_gate
