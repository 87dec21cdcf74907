#include "app/page_records.h"

#include "agent/tools/edit/edit_approval_ask.h"
#include "records/page_typescript.h"
#include "workspace/desktop_fs_change.h"

namespace quorvex::app {

std::string page_records_typescript() {
  records::PageTypeScript module("scripts/generate-page-records");
  module.add<tools::EditApprovalAsk>(
      "EditApprovalAsk", "The body of a \"host_turn_file_edit_approval\" request: the edit the window is asked to approve.");
  module.add<workspace::DesktopFsChange>(
      "DesktopFsChange", "The payload of a \"vantor://desktop-fs-change\" event: one change to a bound folder's files.");
  return module.text();
}

}  // namespace quorvex::app
