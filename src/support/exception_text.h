#pragma once
// The message of a thrown exception as a DevTools console reports it: the
// exception's own description when there is one, else the "text" member of the
// exception details.

#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex {

// `found` unchanged when it holds a message; otherwise the details' "text"
// member when it is a JSON string; otherwise none.
std::optional<std::string> exception_text_fallback(std::optional<std::string> found, const Json& details);

}  // namespace quorvex
