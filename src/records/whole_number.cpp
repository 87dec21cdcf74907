#include "records/whole_number.h"

#include <cmath>
#include <limits>

namespace quorvex::records {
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

ReadStatus read_whole_number_or_none(Deserializer& from, std::optional<std::int64_t>& out) {
  Json value;
  if (ReadStatus status = from.any(value); !status.ok()) return status;
  out = json_whole_number(value);
  return {};
}

}  // namespace quorvex::records
