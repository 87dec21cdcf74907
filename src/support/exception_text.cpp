#include "support/exception_text.h"

#include <utility>

namespace quorvex {

std::optional<std::string> exception_text_fallback(std::optional<std::string> found, const Json& details) {
  if (found) return found;
  if (!details.is_object()) return std::nullopt;
  const auto text = details.find("text");
  if (text == details.end() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

}  // namespace quorvex
