#pragma once
// One console error or uncaught exception that a page reported while its capture was on.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvex::browser {

struct ConsoleEntry {
  std::string source;  // "runtime.consoleAPICalled.error", "runtime.consoleAPICalled.assert", "runtime.exceptionThrown"
  std::string text;
  std::optional<std::string> url;
  std::optional<std::int64_t> line_number;
  std::optional<std::int64_t> column_number;
  bool operator==(const ConsoleEntry&) const = default;
};

}  // namespace quorvex::browser
