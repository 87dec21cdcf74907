#pragma once
// Trimming of user-given ids and texts: every Unicode white space character
// counts (tabs, line breaks, no-break and typographic spaces, ideographic
// space), not only ASCII blanks. The one implementation lives in support/text.

#include <string_view>

#include "support/text.h"

namespace quorvex::commands {

using quorvex::trim_white_space;

}  // namespace quorvex::commands
