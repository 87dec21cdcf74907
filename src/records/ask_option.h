#pragma once
// Reading one element of an ask-the-user question's `options` array.

#include <optional>

#include "support/json.h"

namespace quorvex::records {

// The option's `id` and `label`, each a text (another type counts as empty) trimmed of Unicode white
// space: a new object holding `id` then `label`, each only when not empty; nothing when both are
// empty (a bare text or any other non-object included).
std::optional<Json> read_ask_option(const Json& value);

}  // namespace quorvex::records
