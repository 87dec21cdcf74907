#pragma once
// A JSON value's compact text appended to a text the caller already holds: byte for byte what
// `value.dump(-1, ' ', false, Json::error_handler_t::replace)` returns (objects in their key order,
// non-ASCII text as it stands, control characters as \u00xx, an invalid UTF-8 sequence as U+FFFD),
// written straight into `out` rather than into a text of its own that is then copied. Texts of
// plain ASCII, the bulk of an event's bytes, are copied in runs rather than a byte at a time.

#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex {

void append_json_dump(std::string& out, const Json& value);

// append_json_dump, true when every text of the value (its keys too) is well-formed UTF-8, written as it
// stands, and the value holds no binary value: the text then says what the value does, byte for byte the
// text a writer that refuses ill-formed texts gives.
bool append_exact_json_dump(std::string& out, const Json& value);

// A string's compact text, as append_json_dump writes the string value: true when the text is well-formed
// UTF-8 and written as it stands (its escaped body reads back as the text), false when an ill-formed
// sequence in it was written as U+FFFD.
bool append_json_string(std::string& out, std::string_view text);

}  // namespace quorvex
