#include "agent/tools/workspace_query/workspace_query_result.h"

#include <utility>

#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/result_outcome.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<WorkspaceQueryResult>& describe(records::Tag<WorkspaceQueryResult>) {
  using R = WorkspaceQueryResult;
  static const auto description = records::RecordDescription<R>("WorkspaceQueryResult")
                                      .required("queries", &R::queries)
                                      .required("paths", &R::paths)
                                      .optional("inspectPaths", &R::inspect_paths)
                                      .omit_when_absent()
                                      .optional("queryFold", &R::query_fold)
                                      .omit_when_absent()
                                      .optional("content", &R::content)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<BatchedQueryMarks>& describe(records::Tag<BatchedQueryMarks>) {
  using R = BatchedQueryMarks;
  static const auto description = records::RecordDescription<R>("BatchedQueryMarks")
                                      .required("internalOnly", &R::internal_only)
                                      .required("batchedInto", &R::batched_into);
  return description;
}

ToolResult workspace_query_tool_result(const ToolCall& call, std::string wire_kind, WorkspaceQueryResult answer) {
  ToolResult result = tool_result_head(call, std::move(wire_kind));
  result.body = records::to_json_value(answer);
  const ResultOutcome outcome{.content = trimmed(answer.content.value_or(std::string()))};
  SeatPaths asked{answer.inspect_paths.value_or(std::vector<std::string>())};
  result.answer = make_tool_answer(std::move(answer), std::move(asked), outcome);
  return result;
}

namespace {

// The members of a query's result, each as written.
struct QueryMembers {
  std::optional<std::string> query;                       // the one query, when a text
  std::vector<std::string> queries;                       // trimmed, blanks and other items left out
  std::vector<std::string> paths;                         // the same
  std::optional<std::vector<std::string>> inspect_paths;  // "inspectPaths": its texts, when a list
  std::optional<bool> query_fold;                         // "queryFold", when a flag
  std::optional<std::string> content;                     // when a text
};

records::ReadStatus read_texts_when_list(records::Deserializer& from, std::optional<std::vector<std::string>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (!value.is_array()) return {};
  std::vector<std::string>& texts = out.emplace();
  for (Json& item : value) {
    if (item.is_string()) texts.push_back(std::move(item.get_ref<std::string&>()));
  }
  return {};
}

records::ReadStatus read_flag_when_flag(records::Deserializer& from, std::optional<bool>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
  return {};
}

const records::RecordDescription<QueryMembers>& describe(records::Tag<QueryMembers>) {
  using R = QueryMembers;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("QueryMembers")
          .field("query", &R::query, Presence::kDefaulted, records::read_text_when_text)
          .field("queries", &R::queries, Presence::kDefaulted, read_trimmed_text_list)
          .field("paths", &R::paths, Presence::kDefaulted, read_trimmed_text_list)
          .field("inspectPaths", &R::inspect_paths, Presence::kDefaulted, read_texts_when_list)
          .field("queryFold", &R::query_fold, Presence::kDefaulted, read_flag_when_flag)
          .field("content", &R::content, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

}  // namespace

WorkspaceQueryResult read_workspace_query_result(const Json& members) {
  QueryMembers rest = records::read_loose_record<QueryMembers>(members);
  WorkspaceQueryResult read;
  read.queries = query_list(std::move(rest.queries), rest.query.value_or(std::string()));
  read.paths = std::move(rest.paths);
  read.inspect_paths = std::move(rest.inspect_paths);
  read.query_fold = rest.query_fold;
  read.content = std::move(rest.content);
  return read;
}

std::shared_ptr<const ToolAnswer> read_in_workspace_query_answer(const ToolResult& result) {
  return read_in_answer_with(result.body, read_workspace_query_result(result.body));
}

}  // namespace quorvex::tools
