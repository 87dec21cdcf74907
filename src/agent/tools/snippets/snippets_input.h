#pragma once
// The arguments the model gives the snippet tools. Their descriptions yield the schemas the tools
// are offered.
//
// They are read loosely, as they always were (read_tool_input_or_empty): a text is taken trimmed, a
// value of the wrong type reads as not given, arguments that are not an object give the empty input,
// and no argument is refused by its shape (a stash without content is answered "user_snippets_stash
// requires content.").

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"

namespace quorvex::tools {

struct SnippetStashInput {
  std::string content;  // trimmed; empty when missing or not a text
  std::string note;     // the same
};
const records::RecordDescription<SnippetStashInput>& describe(records::Tag<SnippetStashInput>);

// How many hits a search lists, as given: a number cut toward zero or a text of a whole number;
// none when missing or of no use. Offered as a number.
struct SnippetSearchLimit {
  std::optional<std::int64_t> count;
};

struct SnippetSearchInput {
  std::string id;     // trimmed; empty when missing or not a text
  std::string query;  // the same
  SnippetSearchLimit limit;
};
const records::RecordDescription<SnippetSearchInput>& describe(records::Tag<SnippetSearchInput>);

}  // namespace quorvex::tools
