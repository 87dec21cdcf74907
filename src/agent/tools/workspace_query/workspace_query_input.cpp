#include "agent/tools/workspace_query/workspace_query_input.h"

#include "records/json_schema.h"
#include "records/record_json.h"

namespace quorvex::tools {

namespace {

// A query takes at most this many extra keywords in one call.
constexpr std::uint64_t kMaxExtraQueries = 8;

}  // namespace

const records::RecordDescription<WorkspaceQueryInput>& describe(records::Tag<WorkspaceQueryInput>) {
  using R = WorkspaceQueryInput;
  static const auto description =
      records::RecordDescription<R>("WorkspaceQueryInput")
          .required("query", &R::query)
          .explained("Natural keywords or phrase. Soft-ranked — dump terms freely.")
          .optional("queries", &R::queries)
          .explained("Optional extra keywords; merged into one soft bag with query.")
          .items_between(1, kMaxExtraQueries);
  return description;
}

Result<WorkspaceQueryInput> read_workspace_query_input(const Json& arguments) {
  return records::read_from_value<WorkspaceQueryInput>(arguments);
}

Json workspace_query_schema() { return records::json_schema(describe(records::Tag<WorkspaceQueryInput>{})); }

}  // namespace quorvex::tools
