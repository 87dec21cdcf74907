#include "agent/tools/edit/standard_edit_checks.h"

#include <utility>

#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"

namespace quorvex::tools::edit {

EditChecks standard_edit_checks(lanes::ChatLaneHost& host, std::optional<std::string> thread_id,
                                        std::string search_path) {
  EditChecks checks;
  checks.check_changed_files = [&host, thread_id](Json& outcome, const std::vector<Json>& changes) {
    run_file_checks(host, thread_id, outcome, changes);
  };
  checks.find_toolchains = [&host, thread_id, search_path = std::move(search_path)](
                               Json& outcome, const std::vector<Json>& changes) {
    find_toolchains_on_path(host, thread_id, outcome, Json(changes), search_path);
  };
  return checks;
}

}  // namespace quorvex::tools::edit
