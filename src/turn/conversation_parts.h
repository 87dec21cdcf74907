#pragma once
// List steps of the conversation renderer.

#include <functional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

// Drops the text parts with nothing to show: "type" "text" whose "content", as a string with
// "\r\n" turned into "\n" and trimmed, is empty (any other content counts as empty), unless
// /metadata/pending or /metadata/streaming is true. Other parts stay as they are.
std::vector<Json> drop_empty_text_parts(std::vector<Json> parts);

// One line per key, in the order given: the key as a JSON string, ":" and the member rendered by
// `render_value`. The keys are the object's own.
std::vector<std::string> object_member_lines(const std::vector<std::string>& keys, const Json& object,
                                             const std::function<std::string(const Json&)>& render_value);

}  // namespace quorvex::turn
