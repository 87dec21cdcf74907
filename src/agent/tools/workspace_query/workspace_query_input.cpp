#include "agent/tools/workspace_query/workspace_query_input.h"

#include <algorithm>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"
#include "records/json_text_lists.h"
#include "support/text.h"

namespace quorvex::records {

// A keyword is written and offered as its text; the extra keywords as a list of texts.
template <>
struct Codec<tools::QueryWord> {
  static void write(JsonWriter& writer, const tools::QueryWord& word) { writer.string(word.text); }
  static Json to_value(const tools::QueryWord& word) { return word.text; }
};
template <>
struct ValueSchema<tools::QueryWord> {
  static Json schema() { return Json{{"type", "string"}}; }
};
template <>
struct Codec<tools::QueryWords> {
  static void write(JsonWriter& writer, const tools::QueryWords& words) { writer.json(to_value(words)); }
  static Json to_value(const tools::QueryWords& words) {
    Json list = Json::array();
    for (const tools::QueryWord& word : words.words) list.push_back(word.text);
    return list;
  }
};
template <>
struct ValueSchema<tools::QueryWords> {
  static Json schema() { return Json{{"type", "array"}, {"items", {{"type", "string"}}}}; }
};

}  // namespace quorvex::records

namespace quorvex::tools {

namespace {

// A query takes at most this many extra keywords in one call.
constexpr std::uint64_t kMaxExtraQueries = 8;

std::optional<QueryWord> word_of(const Json& value) {
  auto text = records::json_value_text(value);
  if (!text) return std::nullopt;
  return QueryWord{std::move(*text), value.is_string()};
}

std::vector<QueryWord> words_of_list(const Json& list) {
  std::vector<QueryWord> words;
  for (const Json& item : list) {
    if (auto word = word_of(item)) words.push_back(std::move(*word));
  }
  return words;
}

records::ReadStatus read_query(records::Deserializer& from, std::optional<QueryWord>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = word_of(value);
  return {};
}

records::ReadStatus read_queries(records::Deserializer& from, QueryWords& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = QueryWords{};
  if (value.is_array()) {
    out = QueryWords{words_of_list(value), true};
    return {};
  }
  auto word = word_of(value);
  if (!word) return {};
  word->text = trimmed(word->text);
  if (word->text.empty()) return {};
  if (word->text.front() == '[') {
    Json parsed = Json::parse(word->text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_array()) {
      out.words = words_of_list(parsed);
      return {};
    }
  }
  out.words.push_back(std::move(*word));
  return {};
}

// Appends the trimmed text when it is not blank and, with `distinct`, not listed yet.
void push_keyword(std::vector<std::string>& list, std::string_view text, bool distinct) {
  std::string keyword = trimmed(text);
  if (keyword.empty()) return;
  if (distinct && std::find(list.begin(), list.end(), keyword) != list.end()) return;
  list.push_back(std::move(keyword));
}

}  // namespace

const records::RecordDescription<WorkspaceQueryInput>& describe(records::Tag<WorkspaceQueryInput>) {
  using R = WorkspaceQueryInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WorkspaceQueryInput")
          .field("query", &R::query, Presence::kDefaulted, read_query)
          .offered_required()
          .explained("Natural keywords or phrase. Soft-ranked — dump terms freely.")
          .field("queries", &R::queries, Presence::kDefaulted, read_queries)
          .explained("Optional extra keywords; merged into one soft bag with query.")
          .items_between(1, kMaxExtraQueries);
  return description;
}

std::vector<std::string> lookup_keywords(const WorkspaceQueryInput& input) {
  std::vector<std::string> keywords;
  for (const QueryWord& word : input.queries.words) push_keyword(keywords, word.text, false);
  if (keywords.empty() && input.query) push_keyword(keywords, input.query->text, false);
  return keywords;
}

std::vector<std::string> named_queries(const WorkspaceQueryInput& input) {
  std::vector<std::string> queries;
  if (input.query && input.query->given_as_text) push_keyword(queries, input.query->text, true);
  if (!input.queries.given_as_list) return queries;
  for (const QueryWord& word : input.queries.words) {
    if (word.given_as_text) push_keyword(queries, word.text, true);
  }
  return queries;
}

WorkspaceQueryInput merged_query_input(std::span<const Result<WorkspaceQueryInput>> inputs) {
  if (inputs.empty() || !inputs.front().ok()) return {};
  WorkspaceQueryInput merged = inputs.front().value();
  if (inputs.size() == 1) return merged;
  std::vector<std::string> queries;
  for (const Result<WorkspaceQueryInput>& input : inputs) {
    if (!input.ok()) continue;
    for (const std::string& query : named_queries(input.value())) push_keyword(queries, query, true);
  }
  if (queries.empty()) return merged;
  merged.query = QueryWord{queries.front(), true};
  if (queries.size() > 1) {
    merged.queries = QueryWords{{}, true};
    for (std::string& query : queries) merged.queries.words.push_back(QueryWord{std::move(query), true});
  }
  return merged;
}

}  // namespace quorvex::tools
