#include "agent/tools/browser/browser_action_delay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"

namespace quorvex::tools {
namespace {

constexpr std::int64_t kMaxDelayMs = 10'000;
constexpr double kMaxDelaySeconds = 10.0;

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

std::int64_t browser_action_delay_ms(std::string_view action, const Json& arguments) {
  if (auto delay = json_number_arg(arguments, "delay_ms")) return std::clamp<std::int64_t>(*delay, 0, kMaxDelayMs);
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
