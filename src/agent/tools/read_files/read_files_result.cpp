#include "agent/tools/read_files/read_files_result.h"

namespace quorvex::tools {

Json read_files_result_body(const ReadFilesResult& result) { return Json::object({{"inspectPaths", result.paths}}); }

}  // namespace quorvex::tools
