#pragma once
// Reading the loose arguments of the workspace tools: models write a list of
// paths or keywords as an array, as one text, as the text of a JSON array, or
// as a bare number, and every form is taken.

#include <string>
#include <vector>

#include "records/deserializer.h"

namespace quorvex::tools {

// A field read as a list of texts: an array gives the trimmed text form
// (records::json_value_text) of each element (empty texts and elements without
// a text form dropped); any other value is taken as its trimmed text, where a
// text that starts with "[" and parses as a JSON array is read as that array
// and any other non-empty text is one element. Null and blank texts give the
// empty list. Never fails.
records::ReadStatus read_loose_text_list(records::Deserializer& from, std::vector<std::string>& out);

}  // namespace quorvex::tools
