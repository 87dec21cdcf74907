#pragma once
// One entry of "recent-workspaces.json": a JSON array of these records, newest first, written in
// the pretty form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct RecentWorkspace {
  std::string name;
  std::string path;
  std::uint64_t opened_at = 0;  // milliseconds since the Unix epoch
};
const RecordDescription<RecentWorkspace>& describe(Tag<RecentWorkspace>);

// The whole file's text; the first entry that fails fails the list.
Result<std::vector<RecentWorkspace>> read_recent_workspace_list(std::string_view text);
// Pretty text of the list.
Result<std::string> write_recent_workspace_list(const std::vector<RecentWorkspace>& entries);

}  // namespace quorvex::records
