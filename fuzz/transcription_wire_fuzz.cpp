// Fuzz target of the transcription reply reader: any reply body reads as a reply or fails with a
// positioned error, without crashing; a reply that reads came from an object or an array, and holds
// exactly what the body's JSON held under its keys (or at its positions, in the array form), its
// error object included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "record_invariants.h"
#include "records/record_json.h"
#include "records/stored/transcription_wire.h"

namespace {

using quorvex::records::Json;
using quorvex::records::stored::TranscriptionWire;

using quorvex::fuzz::broken;
using quorvex::fuzz::ends_with_position;

// The value at key `key` of an object, or at `index` of an array; null when missing.
const Json* field_of(const Json& value, const char* key, std::size_t index) {
  if (value.is_array()) return index < value.size() ? &value[index] : nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The text held for an optional text field: none for a missing key or null.
std::optional<std::string> held_text(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) broken("a non-text value read as text", value->dump());
  return value->get<std::string>();
}

void check_holds_the_body(const TranscriptionWire& wire, const Json& body) {
  if (!body.is_object() && !body.is_array()) broken("a reply read from a scalar", body.dump());
  if (body.is_array() && body.size() != 3) broken("a reply read from an array of another length", body.dump());
  if (held_text(field_of(body, "text", 0)) != wire.text) broken("text differs", body.dump());
  if (held_text(field_of(body, "message", 2)) != wire.message) broken("message differs", body.dump());

  const Json* error = field_of(body, "error", 1);
  const bool error_held = error != nullptr && !error->is_null();
  if (error_held != wire.error.has_value()) broken("error presence differs", body.dump());
  if (!error_held) return;
  if (!error->is_object() && !error->is_array()) broken("an error object read from a scalar", error->dump());
  if (error->is_array() && error->size() != 1) broken("an error object read from an array of another length", error->dump());
  if (held_text(field_of(*error, "message", 0)) != wire.error->message) broken("error message differs", body.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto wire = quorvex::records::stored::read_transcription_wire(text);
  if (!wire.ok()) {
    if (!ends_with_position(wire.error())) broken("error without position", wire.error());
    return 0;
  }
  // A skipped value is only checked for its form (its strings are not checked as UTF-8), so a body
  // that reads may hold what the whole-value parser refuses.
  if (auto body = quorvex::records::parse_json_value(text); body.ok()) check_holds_the_body(wire.value(), body.value());
  return 0;
}
