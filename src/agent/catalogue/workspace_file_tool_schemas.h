#pragma once
// The argument schemas of the workspace tools (read files, query) and of the three file tools.

#include "support/json.h"

namespace quorvex::tools {

Json workspace_read_files_schema();
Json workspace_query_schema();
Json files_create_new_schema();
Json files_make_edits_schema();
Json files_prepend_or_append_schema();

}  // namespace quorvex::tools
