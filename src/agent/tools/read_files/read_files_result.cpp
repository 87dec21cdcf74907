#include "agent/tools/read_files/read_files_result.h"

namespace quorvex::tools {

const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>) {
  static const auto description =
      records::RecordDescription<ReadFilesResult>("ReadFilesResult").required("inspectPaths", &ReadFilesResult::paths);
  return description;
}

}  // namespace quorvex::tools
