#pragma once
// The argument schemas of the read files tool and of the three file tools (the workspace query's is
// generated from its input record, agent/tools/workspace_query/workspace_query_input.h).

#include "support/json.h"

namespace quorvex::tools {

Json workspace_read_files_schema();
Json files_create_new_schema();
Json files_make_edits_schema();
Json files_prepend_or_append_schema();

}  // namespace quorvex::tools
