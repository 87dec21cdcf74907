#pragma once
// Reading one element of a chat turn's `images` array: the image reference it carries.

#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::records {

// A non-empty text is the reference itself (not trimmed). An object answers by the first of `url`,
// `dataUrl` and `src` that it holds: that member's text when it is a non-empty text, else nothing
// (the later keys are not tried). Anything else answers nothing.
std::optional<std::string> read_image_reference(const Json& value);

}  // namespace quorvex::records
