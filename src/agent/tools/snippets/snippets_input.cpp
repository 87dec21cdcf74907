#include "agent/tools/snippets/snippets_input.h"

#include <utility>

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"

namespace quorvex::tools {

namespace {

records::ReadStatus read_limit(records::Deserializer& from, SnippetSearchLimit& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.count = json_number_arg(Json{{"limit", std::move(value)}}, "limit");
  return {};
}

template <class T>
T read_loosely(const Json& arguments) {
  Result<T> input = read_tool_input<T>(arguments);
  return input.ok() ? std::move(input).value() : T{};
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

SnippetStashInput read_snippet_stash_input(const Json& arguments) {
  return read_loosely<SnippetStashInput>(arguments);
}

SnippetSearchInput read_snippet_search_input(const Json& arguments) {
  return read_loosely<SnippetSearchInput>(arguments);
}

Json user_snippets_stash_schema() { return records::json_schema(describe(records::Tag<SnippetStashInput>{})); }
Json user_snippets_search_schema() { return records::json_schema(describe(records::Tag<SnippetSearchInput>{})); }

}  // namespace quorvex::tools
