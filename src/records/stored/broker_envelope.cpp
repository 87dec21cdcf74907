#include "records/stored/broker_envelope.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<BrokerEnvelope>& describe(Tag<BrokerEnvelope>) {
  using R = BrokerEnvelope;
  static const auto description = RecordDescription<R>("BrokerEnvelope")
                                      .required("type", &R::type)
                                      .optional("message_id", &R::message_id)
                                      .optional("client_id", &R::client_id)
                                      .optional("payload", &R::payload)
                                      .optional("code", &R::code)
                                      .optional("message", &R::message);
  return description;
}

Result<BrokerEnvelope> read_broker_envelope(std::string_view frame_text) {
  return read_from_text<BrokerEnvelope>(frame_text);
}

std::optional<BrokerCommand> broker_command_from_envelope(BrokerEnvelope envelope) {
  if (envelope.type != "command") return std::nullopt;
  BrokerCommand command;
  command.payload = envelope.payload ? std::move(*envelope.payload) : Json(nullptr);
  if (command.payload.is_object()) {
    const auto type = command.payload.find("type");
    if (type != command.payload.end() && type->is_string()) command.type = type->get<std::string>();
  }
  command.message_id = envelope.message_id.value_or("");
  command.client_id = std::move(envelope.client_id);
  return command;
}

}  // namespace quorvex::records::stored
