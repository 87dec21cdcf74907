#pragma once
// The arguments the model gives the workspace query: `query`, natural keywords, and at most eight
// extra keywords in `queries`. Its description yields the schema the model is offered.
//
// The arguments are read loosely (read_tool_input), as they always were: only arguments that are not
// a JSON object fail; a number or flag stands for its text, a value of no use gives no keyword, and
// no argument is ever refused by its fields, so the model never sees an
// argument error from this tool (no keywords at all is answered "workspace.query received no query.").

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::tools {

// One keyword as the model gave it: a text, or a number or flag taken as its text (42 gives "42").
struct QueryWord {
  std::string text;  // untrimmed
  bool given_as_text = true;
  bool operator==(const QueryWord&) const = default;
};

// The extra keywords as given: the texts, numbers and flags of a list; a lone text, number or flag
// is one keyword, and a text that holds a JSON list stands for that list's items.
struct QueryWords {
  std::vector<QueryWord> words;
  bool given_as_list = false;
  bool operator==(const QueryWords&) const = default;
};

struct WorkspaceQueryInput {
  std::optional<QueryWord> query;
  QueryWords queries;
  bool operator==(const WorkspaceQueryInput&) const = default;
};
const records::RecordDescription<WorkspaceQueryInput>& describe(records::Tag<WorkspaceQueryInput>);

// The keywords the lookup ranks by, in order, repeats kept: the trimmed extra keywords, or else the
// trimmed query; blank ones dropped.
std::vector<std::string> lookup_keywords(const WorkspaceQueryInput& input);

// The queries a result names: the trimmed query, then the trimmed items of a `queries` list, only
// those given as texts, blank ones and repeats dropped.
std::vector<std::string> named_queries(const WorkspaceQueryInput& input);

// What one lookup answers a run of calls with: the first call's input, its query the first of all
// the run's named queries and its extra keywords all of them (a list) when there are several. No
// named query leaves the first input as it is; a first call that could not be read gives nothing.
WorkspaceQueryInput merged_query_input(std::span<const Result<WorkspaceQueryInput>> inputs);

}  // namespace quorvex::tools
