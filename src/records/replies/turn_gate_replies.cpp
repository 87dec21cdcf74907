#include "records/replies/turn_gate_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records::turn_gate {

const RecordDescription<QualityGateJson>& describe(Tag<QualityGateJson>) {
  static const auto description = RecordDescription<QualityGateJson>("QualityGateJson")
                                      .defaulted("transition", &QualityGateJson::transition)
                                      .defaulted("verdict", &QualityGateJson::verdict)
                                      .defaulted("next_pass", &QualityGateJson::next_pass)
                                      .defaulted("agent_instruction", &QualityGateJson::agent_instruction);
  return description;
}

const RecordDescription<BailoutJson>& describe(Tag<BailoutJson>) {
  static const auto description =
      RecordDescription<BailoutJson>("BailoutJson")
          .defaulted("decisions", &BailoutJson::decisions)
          .offered_required()
          .explained("The concrete conclusions the reasoning reached. What was figured out or settled on.")
          .defaulted("next_move", &BailoutJson::next_move)
          .offered_required()
          .explained("The minimum mutation(s) that move this forward regardless of what comes after. Tool calls "
                     "this wake. Not a plan.");
  return description;
}

const RecordDescription<CondenseJson>& describe(Tag<CondenseJson>) {
  static const auto description =
      RecordDescription<CondenseJson>("CondenseJson").defaulted("condensed", &CondenseJson::condensed);
  return description;
}

Result<QualityGateJson> read_quality_gate_reply(const Json& value) { return read_from_value<QualityGateJson>(value); }
Result<BailoutJson> read_bailout_json(const Json& value) { return read_from_value<BailoutJson>(value); }
Result<CondenseJson> read_reasoning_condense_json(const Json& value) { return read_from_value<CondenseJson>(value); }

Result<QualityGateJson> read_quality_gate_json_reply(std::string_view candidate) {
  return read_structured_reply<QualityGateJson>(candidate);
}
Result<BailoutJson> read_bailout_json_reply(std::string_view candidate) {
  return read_structured_reply<BailoutJson>(candidate);
}
Result<CondenseJson> read_reasoning_condense_json_reply(std::string_view candidate) {
  return read_structured_reply<CondenseJson>(candidate);
}

}  // namespace quorvex::records::turn_gate
