#pragma once
// Every record the page reads from the core, in one list: the payloads of the events and requests the core
// sends the page, each under the name the page's generated module gives it, and every command of the
// command list (commands/command_list.h) with the arguments it reads and what it answers. The module
// (frontend/src/core/pageRecords.generated.ts) is what scripts/generate-page-records writes from this
// list; a record the page reads is added here, and the core test PageRecords fails until the committed
// module is what the records give.

#include <string>

namespace quorvex::app {

// The page's generated module.
std::string page_records_typescript();

}  // namespace quorvex::app
