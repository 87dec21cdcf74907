#pragma once
// The argument schemas of the agent browser tools.

#include "support/json.h"

namespace quorvex::tools {

Json browser_inspect_page_schema();
Json browser_interact_schema();
Json browser_view_schema();
Json browser_nav_schema();
Json browser_webmcp_schema();

}  // namespace quorvex::tools
