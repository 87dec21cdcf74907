#include "records/replies/terminal_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records::terminal {

const RecordDescription<BlockedReply>& describe(Tag<BlockedReply>) {
  static const auto description = RecordDescription<BlockedReply>("BlockedJson")
                                      .defaulted("action", &BlockedReply::action)
                                      .defaulted("input", &BlockedReply::input);
  return description;
}

const RecordDescription<MidFlightReply>& describe(Tag<MidFlightReply>) {
  static const auto description = RecordDescription<MidFlightReply>("MidFlightJson")
                                      .defaulted("action", &MidFlightReply::action)
                                      .defaulted("answer", &MidFlightReply::answer)
                                      .defaulted("command", &MidFlightReply::command)
                                      .defaulted("diagnosis", &MidFlightReply::diagnosis)
                                      .defaulted("alternative_approach_hint", &MidFlightReply::alternative_approach_hint);
  return description;
}

const RecordDescription<OutputCondenseReply>& describe(Tag<OutputCondenseReply>) {
  static const auto description = RecordDescription<OutputCondenseReply>("CondenseJson")
                                      .defaulted("answer", &OutputCondenseReply::answer)
                                      .defaulted("suggested_next_command", &OutputCondenseReply::suggested_next_command);
  return description;
}

const RecordDescription<SettlementReply>& describe(Tag<SettlementReply>) {
  static const auto description = RecordDescription<SettlementReply>("SettlementJson")
                                      .defaulted("answer", &SettlementReply::answer)
                                      .defaulted("sanitized_command", &SettlementReply::sanitized_command)
                                      .defaulted("result_classification", &SettlementReply::result_classification);
  return description;
}

Result<BlockedReply> read_blocked_json(const Json& value) { return read_from_value<BlockedReply>(value); }
Result<MidFlightReply> read_mid_flight_json(const Json& value) { return read_from_value<MidFlightReply>(value); }
Result<OutputCondenseReply> read_terminal_condense_json(const Json& value) { return read_from_value<OutputCondenseReply>(value); }
Result<SettlementReply> read_settlement_json(const Json& value) { return read_from_value<SettlementReply>(value); }

Result<BlockedReply> read_blocked_json_reply(std::string_view candidate) {
  return read_structured_reply<BlockedReply>(candidate);
}
Result<MidFlightReply> read_mid_flight_json_reply(std::string_view candidate) {
  return read_structured_reply<MidFlightReply>(candidate);
}
Result<OutputCondenseReply> read_terminal_condense_json_reply(std::string_view candidate) {
  return read_structured_reply<OutputCondenseReply>(candidate);
}
Result<SettlementReply> read_settlement_json_reply(std::string_view candidate) {
  return read_structured_reply<SettlementReply>(candidate);
}

}  // namespace quorvex::records::terminal
