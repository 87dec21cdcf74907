#pragma once
// A tool argument read as a list of texts, as the model's lists were always taken: the string items
// trimmed, blank ones and items that are no text dropped; a value that is not a list gives none.

#include <string>
#include <vector>

#include "records/deserializer.h"

namespace quorvex::tools {

// Never fails.
records::ReadStatus read_trimmed_text_list(records::Deserializer& from, std::vector<std::string>& out);

}  // namespace quorvex::tools
