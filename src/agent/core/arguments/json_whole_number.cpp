#include "agent/core/arguments/json_whole_number.h"

#include <cmath>
#include <limits>

namespace quorvex::tools {
namespace {

constexpr std::int64_t kMaxWholeNumber = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::optional<std::int64_t> json_whole_number(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxWholeNumber)) {
      return std::nullopt;
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    if (number >= 9223372036854775807.0 || number < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

}  // namespace quorvex::tools
