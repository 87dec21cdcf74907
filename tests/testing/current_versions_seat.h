#pragma once
// The CURRENT VERSIONS seat of a model request as the tests read it.

#include <string>

#include "support/json.h"

namespace quorvex::testing {

inline constexpr const char* kVersionsTitle = "Use as filesystem truth.";

// The system message of the request's body that seats the current versions ("" when it has none).
inline std::string versions_seat(const Json& body) {
  for (const Json& message : body["messages"]) {
    const std::string content = message.value("content", std::string());
    if (message.value("role", std::string()) == "system" && content.find(kVersionsTitle) != std::string::npos)
      return content;
  }
  return {};
}

inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quorvex::testing
