#include "agent/tools/edit/standard_edit_checks.h"

#include <utility>

#include "agent/tools/edit/file_checks.h"
#include "agent/tools/edit/toolchain_report.h"

namespace quorvex::tools::edit {

EditChecks standard_edit_checks(lanes::ChatLaneHost& host, std::optional<std::string> thread_id,
                                        std::string search_path) {
  EditChecks checks;
  checks.check_changed_files = [&host, thread_id](const std::vector<std::string>& changed_paths) {
    return run_file_checks(host, thread_id, changed_paths);
  };
  checks.find_toolchains = [&host, thread_id, search_path = std::move(search_path)](
                               const std::vector<std::string>& changed_paths) {
    return find_toolchains_on_path(host, thread_id, changed_paths, search_path);
  };
  return checks;
}

}  // namespace quorvex::tools::edit
