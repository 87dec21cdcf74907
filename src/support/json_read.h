#pragma once
// JSON text read into a value in one pass, each string copied once in runs: the value the JSON library's
// strict parse gives for the same text (a UTF-8 byte order mark at the very start skipped, whitespace
// around the value, escapes and surrogate pairs decoded, numbers read by the library itself, a key given
// twice keeping its last value). A text the library would refuse, or nested deeper than the reader goes,
// gives nothing, and parse_json reads it with the library for its message. A model's tool-call arguments
// of 50 KiB are read once a round, where the library reads a byte at a time.

#include <optional>
#include <string_view>

#include "support/json.h"

namespace quorvex {

// Arrays and objects nested deeper than this are left to the library.
inline constexpr std::size_t kJsonReadDepth = 512;

std::optional<Json> read_json_value(std::string_view text);

}  // namespace quorvex
