#pragma once
// The tools' results the page reads through generated records: each tool row's observation, as the
// record its writers write, added to the page's module in the order the module lists them.

#include "records/page_typescript.h"

namespace quorvex::tools {

// Adds a read's and a lookup's observation (and the marks of a batched lookup's later calls), a browser
// call's observation, a terminal run's receipt observation, a research call's observation, an edit call's
// receipt observation, a terminal send's or stop's observation and a done whiteboard call's observation to
// `module`.
void add_tool_result_page_records(records::PageTypeScript& module);

}  // namespace quorvex::tools
