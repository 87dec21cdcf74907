#include "agent/tools/snippets/snippets_input.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"

namespace quorvex::records {

// A search's limit is written as its number (null when none) and offered as a number.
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

namespace quorvex::tools {

namespace {

records::ReadStatus read_limit(records::Deserializer& from, SnippetSearchLimit& out) {
  return read_loose_integer_or_none(from, out.count);
}

}  // namespace

const records::RecordDescription<SnippetStashInput>& describe(records::Tag<SnippetStashInput>) {
  using R = SnippetStashInput;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("SnippetStashInput")
                                      .field("content", &R::content, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .offered_required()
                                      .explained("Exact text to keep.")
                                      .field("note", &R::note, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .explained("Optional short note for later search.");
  return description;
}

const records::RecordDescription<SnippetSearchInput>& describe(records::Tag<SnippetSearchInput>) {
  using R = SnippetSearchInput;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("SnippetSearchInput")
                                      .field("id", &R::id, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .explained("Exact snippet id — returns full content.")
                                      .field("query", &R::query, Presence::kDefaulted, read_trimmed_text_or_empty)
                                      .explained("Search content and note. Ignored when id is set.")
                                      .field("limit", &R::limit, Presence::kDefaulted, read_limit)
                                      .explained("Max text-search results (1–50). Default 20.");
  return description;
}

}  // namespace quorvex::tools
