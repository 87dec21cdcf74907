#include "records/replies/terminal_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records::terminal {

const RecordDescription<BlockedJson>& describe(Tag<BlockedJson>) {
  static const auto description = RecordDescription<BlockedJson>("BlockedJson")
                                      .defaulted("action", &BlockedJson::action)
                                      .defaulted("input", &BlockedJson::input);
  return description;
}

const RecordDescription<MidFlightJson>& describe(Tag<MidFlightJson>) {
  static const auto description = RecordDescription<MidFlightJson>("MidFlightJson")
                                      .defaulted("action", &MidFlightJson::action)
                                      .defaulted("answer", &MidFlightJson::answer)
                                      .defaulted("command", &MidFlightJson::command)
                                      .defaulted("diagnosis", &MidFlightJson::diagnosis)
                                      .defaulted("alternative_approach_hint", &MidFlightJson::alternative_approach_hint);
  return description;
}

const RecordDescription<CondenseJson>& describe(Tag<CondenseJson>) {
  static const auto description = RecordDescription<CondenseJson>("CondenseJson")
                                      .defaulted("answer", &CondenseJson::answer)
                                      .defaulted("suggested_next_command", &CondenseJson::suggested_next_command);
  return description;
}

const RecordDescription<SettlementJson>& describe(Tag<SettlementJson>) {
  static const auto description = RecordDescription<SettlementJson>("SettlementJson")
                                      .defaulted("answer", &SettlementJson::answer)
                                      .defaulted("sanitized_command", &SettlementJson::sanitized_command)
                                      .defaulted("result_classification", &SettlementJson::result_classification);
  return description;
}

Result<BlockedJson> read_blocked_json(const Json& value) { return read_from_value<BlockedJson>(value); }
Result<MidFlightJson> read_mid_flight_json(const Json& value) { return read_from_value<MidFlightJson>(value); }
Result<CondenseJson> read_terminal_condense_json(const Json& value) { return read_from_value<CondenseJson>(value); }
Result<SettlementJson> read_settlement_json(const Json& value) { return read_from_value<SettlementJson>(value); }

Result<BlockedJson> read_blocked_json_reply(std::string_view candidate) {
  return read_structured_reply<BlockedJson>(candidate);
}
Result<MidFlightJson> read_mid_flight_json_reply(std::string_view candidate) {
  return read_structured_reply<MidFlightJson>(candidate);
}
Result<CondenseJson> read_terminal_condense_json_reply(std::string_view candidate) {
  return read_structured_reply<CondenseJson>(candidate);
}
Result<SettlementJson> read_settlement_json_reply(std::string_view candidate) {
  return read_structured_reply<SettlementJson>(candidate);
}

}  // namespace quorvex::records::terminal
