// Fuzz target of the broker envelope reader: any text frame from the broker reads as an envelope
// or fails with a positioned error, without crashing; an envelope holds exactly what the frame's
// JSON held under its keys (or at its positions, in the array form); written out, it reads back the
// same; and a command is taken only from an envelope whose type is "command".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "record_invariants.h"
#include "records/record_json.h"
#include "records/stored/broker_envelope.h"

namespace {

using quorvex::records::Json;
using quorvex::records::stored::BrokerEnvelope;

using quorvex::fuzz::broken;
using quorvex::fuzz::ends_with_position;

// The text a frame held for an optional text field: none for a missing key or null.
std::optional<std::string> held_text(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) broken("a non-text value read as text", value->dump());
  return value->get<std::string>();
}

std::optional<Json> held_payload(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

// The value at key `key` of an object frame, or at `index` of an array frame; null when missing.
const Json* field_of(const Json& frame, const char* key, std::size_t index) {
  if (frame.is_array()) return index < frame.size() ? &frame[index] : nullptr;
  const auto found = frame.find(key);
  return found == frame.end() ? nullptr : &*found;
}

void check_holds_the_frame(const BrokerEnvelope& envelope, const Json& frame) {
  const Json* type = field_of(frame, "type", 0);
  if (type == nullptr || !type->is_string() || type->get<std::string>() != envelope.type) {
    broken("type differs from the frame", envelope.type);
  }
  if (held_text(field_of(frame, "message_id", 1)) != envelope.message_id) broken("message_id differs", frame.dump());
  if (held_text(field_of(frame, "client_id", 2)) != envelope.client_id) broken("client_id differs", frame.dump());
  if (held_payload(field_of(frame, "payload", 3)) != envelope.payload) broken("payload differs", frame.dump());
  if (held_text(field_of(frame, "code", 4)) != envelope.code) broken("code differs", frame.dump());
  if (held_text(field_of(frame, "message", 5)) != envelope.message) broken("message differs", frame.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto envelope = quorvex::records::stored::read_broker_envelope(text);
  if (!envelope.ok()) {
    if (!ends_with_position(envelope.error())) broken("error without position", envelope.error());
    return 0;
  }

  // A skipped value is only checked for its form (its strings are not checked as UTF-8), so a frame
  // that reads may hold what the whole-value parser refuses.
  if (auto frame = quorvex::records::parse_json_value(text); frame.ok()) {
    if (!frame.value().is_object() && !frame.value().is_array()) broken("an envelope read from a scalar", text);
    check_holds_the_frame(envelope.value(), frame.value());
  }

  auto written = quorvex::records::write_json_text(envelope.value());
  if (!written.ok()) broken("writer failed on an envelope", written.error());
  auto again = quorvex::records::stored::read_broker_envelope(written.value());
  if (!again.ok()) broken("a written envelope does not read back", again.error());
  if (quorvex::records::write_json_text(again.value()).value() != written.value()) {
    broken("round trip changed the envelope", written.value());
  }

  const bool is_command = envelope.value().type == "command";
  const auto command = quorvex::records::stored::broker_command_from_envelope(std::move(envelope).value());
  if (command.has_value() != is_command) broken("a command taken from another type", text);
  return 0;
}
