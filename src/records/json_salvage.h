#pragma once
// Salvage of JSON text whose transport was cut off (a model's streamed tool-call arguments): one JSON
// object read out of free or cut-off text, with a flag that tells whether a string value left open by the cut had to be closed to get it.
// Nothing here fails: text that cannot be used gives nothing, and every position out of range gives nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::records {

// A salvaged object (never empty) and whether the member the salvage stopped at, at any depth, is a string
// value that the salvage closed.
struct SalvagedObject {
  Json object;
  bool string_closed = false;
};

// One complete JSON value starting at `start` (read by the strict reader) and the offset just past it.
std::optional<std::pair<Json, std::size_t>> parse_json_value_at(std::string_view text, std::size_t start);

// The decoded string whose opening quote is at `start`, complete or cut off at the end of the text.
std::optional<std::string> salvage_json_string(std::string_view text, std::size_t start);

// The elements of the array whose opening bracket is just before `start`, as far as they can be read.
struct SalvagedElements {
  std::vector<Json> elements;
  bool string_closed = false;
};
SalvagedElements salvage_json_array_elements(std::string_view text, std::size_t start);

// The members of the object the text begins with (after white space), as far as they can be read.
std::optional<SalvagedObject> salvage_json_object(std::string_view text);

// The first complete non-empty object found in the text (string_closed false); otherwise the object salvaged
// from the start of the trimmed text.
std::optional<SalvagedObject> extract_json_objects(std::string_view text);

}  // namespace quorvex::records
