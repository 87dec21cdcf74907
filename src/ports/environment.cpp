#include "ports/environment.h"

#include "support/text.h"

namespace quorvex::ports {

std::optional<std::string> EnvironmentVariables::get(std::string_view name) const {
  const auto found = values.find(name);
  if (found == values.end() || !is_valid_utf8(found->second)) return std::nullopt;
  return found->second;
}

}  // namespace quorvex::ports
