#pragma once
// The arguments the model gives the snippet tools, and the argument schemas they are offered.
//
// They are read loosely, as they always were: a text is taken trimmed, a value of the wrong type
// reads as not given, and no argument is refused by its shape (a stash without content is answered
// "user_snippets_stash requires content.").

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"
#include "support/json.h"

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

// The inputs the arguments give; arguments that are not an object give the empty input. Never fail.
SnippetStashInput read_snippet_stash_input(const Json& arguments);
SnippetSearchInput read_snippet_search_input(const Json& arguments);

// The argument schemas the snippet tools are offered.
Json user_snippets_stash_schema();
Json user_snippets_search_schema();

}  // namespace quorvex::tools

namespace quorvex::records {

template <>
struct Codec<tools::SnippetSearchLimit> {
  static void write(JsonWriter& writer, const tools::SnippetSearchLimit& limit) { writer.json(to_value(limit)); }
  static Json to_value(const tools::SnippetSearchLimit& limit) {
    return limit.count ? Json(*limit.count) : Json(nullptr);
  }
};
template <>
struct ValueSchema<tools::SnippetSearchLimit> {
  static Json schema() { return Json{{"type", "number"}}; }
};

}  // namespace quorvex::records
