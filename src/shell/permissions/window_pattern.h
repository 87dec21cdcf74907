#pragma once
// A window-label pattern of a capability: `*` stands for any run of
// characters (the empty run included), every other character for itself;
// matching is case-sensitive.

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::shell::permissions {

class WindowPattern {
 public:
  // Fails for an empty pattern.
  static Result<WindowPattern> parse(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

  bool operator==(const WindowPattern& other) const { return text_ == other.text_; }

 private:
  WindowPattern() = default;
  std::string text_;
  // The literal runs between the stars, in order; a pattern of n stars has n + 1 (some maybe empty).
  std::vector<std::string> pieces_;
};

}  // namespace quorvex::shell::permissions
