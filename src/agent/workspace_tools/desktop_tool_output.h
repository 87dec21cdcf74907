#pragma once
// The answer of a workspace tool call: the text the model reads and the
// structured value the turn keeps.

#include <string>

#include "support/json.h"

namespace quorvex::tools {

struct DesktopToolOutput {
  std::string text;
  Json value;
};

}  // namespace quorvex::tools
