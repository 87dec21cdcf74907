#include "tools/round/browser_action_delay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::int64_t kMaxDelayMs = 10'000;
constexpr double kMaxDelaySeconds = 10.0;

std::optional<std::int64_t> integer_text(std::string_view text) {
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Digits read as a negative value reach the signed minimum too.
  std::int64_t value = 0;
  for (char c : text) {
    const std::int64_t digit = c - '0';
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

std::optional<double> decimal_text(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> json_integer_argument(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return std::nullopt;
  auto found = arguments.find(key);
  if (found == arguments.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(value, kMax));
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = std::trunc(found->get<double>());
    if (std::isnan(value)) return std::nullopt;
    if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
  }
  if (found->is_string()) return integer_text(found->get_ref<const std::string&>());
  return std::nullopt;
}

std::int64_t browser_action_delay_ms(std::string_view action, const Json& arguments) {
  if (auto delay = json_integer_argument(arguments, "delay_ms")) return std::clamp<std::int64_t>(*delay, 0, kMaxDelayMs);
  std::optional<double> seconds;
  if (arguments.is_object()) {
    auto found = arguments.find("delay_seconds");
    if (found != arguments.end()) {
      if (found->is_number()) seconds = found->get<double>();
      else if (found->is_string()) seconds = decimal_text(found->get_ref<const std::string&>());
    }
  }
  if (seconds) {
    if (std::isnan(*seconds)) return 0;
    return static_cast<std::int64_t>(std::clamp(*seconds, 0.0, kMaxDelaySeconds) * 1000.0);
  }
  if (action == "navigate" || action == "inspect" || action == "browse_page" || action == "inspect_page") return 2000;
  if (action == "page_text" || action == "deepen_page" || action == "read_page_text") return 400;
  return 0;
}

}  // namespace quorvex::tools
