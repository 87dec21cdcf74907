#include "records/recent_workspace.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<RecentWorkspace>& describe(Tag<RecentWorkspace>) {
  static const auto description = RecordDescription<RecentWorkspace>("RecentWorkspace")
                                      .required("name", &RecentWorkspace::name)
                                      .required("path", &RecentWorkspace::path)
                                      .required("openedAt", &RecentWorkspace::opened_at);
  return description;
}

Result<std::vector<RecentWorkspace>> read_recent_workspace_list(std::string_view text) {
  return read_from_text<std::vector<RecentWorkspace>>(text);
}

Result<std::string> write_recent_workspace_list(const std::vector<RecentWorkspace>& entries) {
  return write_json_text(entries, TextForm::kPretty);
}

}  // namespace quorvex::records
