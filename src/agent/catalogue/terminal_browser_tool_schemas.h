#pragma once
// The argument schemas of the terminal tools and of the agent browser tools.

#include "support/json.h"

namespace quorvex::tools {

Json terminal_run_schema();
Json terminal_send_schema();
Json terminal_stop_schema();
Json browser_inspect_page_schema();
Json browser_interact_schema();
Json browser_view_schema();
Json browser_nav_schema();
Json browser_webmcp_schema();

}  // namespace quorvex::tools
