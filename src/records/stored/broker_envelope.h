#pragma once
// A message of the remote-control broker, as the gateway's broker worker receives it in one
// WebSocket text frame, and the command it carries. Keys are snake_case with no aliases; the
// record is open. The payload is passed on whole and unread.

#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct BrokerEnvelope {
  std::string type;
  std::optional<std::string> message_id;
  std::optional<std::string> client_id;
  std::optional<Json> payload;  // null reads as none
  std::optional<std::string> code;
  std::optional<std::string> message;
};
const RecordDescription<BrokerEnvelope>& describe(Tag<BrokerEnvelope>);

Result<BrokerEnvelope> read_broker_envelope(std::string_view frame_text);

// A remote-control command taken from an envelope.
struct BrokerCommand {
  std::string message_id;                // empty when the envelope had none
  std::string type;                      // the payload's "type" text; empty when there is none
  std::optional<std::string> client_id;  // as the envelope had it
  Json payload;                          // null when the envelope had none
};

// The command of an envelope whose type is exactly "command"; none for any other envelope.
std::optional<BrokerCommand> broker_command_from_envelope(BrokerEnvelope envelope);

}  // namespace quorvex::records::stored
