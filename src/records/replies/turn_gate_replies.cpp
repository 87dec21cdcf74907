#include "records/replies/turn_gate_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records::turn_gate {

const RecordDescription<QualityGateVerdict>& describe(Tag<QualityGateVerdict>) {
  static const auto description = RecordDescription<QualityGateVerdict>("QualityGateJson")
                                      .defaulted("transition", &QualityGateVerdict::transition)
                                      .defaulted("verdict", &QualityGateVerdict::verdict)
                                      .defaulted("next_pass", &QualityGateVerdict::next_pass)
                                      .defaulted("agent_instruction", &QualityGateVerdict::agent_instruction);
  return description;
}

const RecordDescription<BailoutReply>& describe(Tag<BailoutReply>) {
  static const auto description =
      RecordDescription<BailoutReply>("BailoutJson")
          .defaulted("decisions", &BailoutReply::decisions)
          .offered_required()
          .explained("The concrete conclusions the reasoning reached. What was figured out or settled on.")
          .defaulted("next_move", &BailoutReply::next_move)
          .offered_required()
          .explained("The minimum mutation(s) that move this forward regardless of what comes after. Tool calls "
                     "this wake. Not a plan.");
  return description;
}

const RecordDescription<CondenseReply>& describe(Tag<CondenseReply>) {
  static const auto description =
      RecordDescription<CondenseReply>("CondenseJson").defaulted("condensed", &CondenseReply::condensed);
  return description;
}

Result<QualityGateVerdict> read_quality_gate_reply(const Json& value) { return read_from_value<QualityGateVerdict>(value); }
Result<BailoutReply> read_bailout_json(const Json& value) { return read_from_value<BailoutReply>(value); }
Result<CondenseReply> read_reasoning_condense_json(const Json& value) { return read_from_value<CondenseReply>(value); }

Result<QualityGateVerdict> read_quality_gate_json_reply(std::string_view candidate) {
  return read_structured_reply<QualityGateVerdict>(candidate);
}
Result<BailoutReply> read_bailout_json_reply(std::string_view candidate) {
  return read_structured_reply<BailoutReply>(candidate);
}
Result<CondenseReply> read_reasoning_condense_json_reply(std::string_view candidate) {
  return read_structured_reply<CondenseReply>(candidate);
}

}  // namespace quorvex::records::turn_gate
