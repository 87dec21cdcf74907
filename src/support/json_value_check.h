#pragma once
// Whether a text is exactly one JSON value, in one pass over it and building nothing: what the JSON
// library's strict parse accepts (a UTF-8 byte order mark at the very start skipped, whitespace around the
// value, strings of well-formed UTF-8 with their escapes and surrogate pairs, numbers that stay finite),
// with arrays and objects nested at most `max_depth` deep. A model's tool-call arguments of 50 KiB are
// checked by it once a round, where the library's parser copies every string it reads.

#include <cstddef>
#include <string_view>

namespace quorvex {

bool is_one_json_value(std::string_view text, std::size_t max_depth);

}  // namespace quorvex
