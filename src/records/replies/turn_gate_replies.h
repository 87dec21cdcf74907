#pragma once
// Replies of the side calls that watch over a coding agent's turn: the quality gate, the reasoning
// bail-out and the reasoning condenser. Every field is a text defaulted to "", kept as written.

#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::turn_gate {

// `vantor_quality_gate`.
struct QualityGateJson {
  std::string transition;  // the first sentence the user sees
  std::string verdict;     // acceptable | polish_only | redo, as the model wrote it
  std::string next_pass;
  std::string agent_instruction;
};
const RecordDescription<QualityGateJson>& describe(Tag<QualityGateJson>);

// `vantor_reasoning_bailout` and `roduzazed_reasoning_bailout`.
struct BailoutJson {
  std::string decisions;
  std::string next_move;
};
const RecordDescription<BailoutJson>& describe(Tag<BailoutJson>);

// `vantor_reasoning_condense`. Not the terminal output condense record of the same name.
struct CondenseJson {
  std::string condensed;
};
const RecordDescription<CondenseJson>& describe(Tag<CondenseJson>);

// From a JSON value.
Result<QualityGateJson> read_quality_gate_reply(const Json& value);
Result<BailoutJson> read_bailout_json(const Json& value);
Result<CondenseJson> read_reasoning_condense_json(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<QualityGateJson> read_quality_gate_json_reply(std::string_view candidate);
Result<BailoutJson> read_bailout_json_reply(std::string_view candidate);
Result<CondenseJson> read_reasoning_condense_json_reply(std::string_view candidate);

}  // namespace quorvex::records::turn_gate
