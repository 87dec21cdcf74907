#pragma once
// Whole numbers read from JSON values that were always taken as they came.

#include <cstdint>
#include <optional>

#include "records/deserializer.h"
#include "support/json.h"

namespace quorvex::records {

// The value when it is a JSON number with no fractional part that fits a signed 64-bit integer; none for
// any other value (fractions, NaN, texts, missing).
std::optional<std::int64_t> json_whole_number(const Json& value);

// A field read as json_whole_number reads its value: it never fails.
ReadStatus read_whole_number_or_none(Deserializer& from, std::optional<std::int64_t>& out);

}  // namespace quorvex::records
