#include "brain/run_guard.h"

namespace quorvex::brain {

Status check_threads_not_running(store::Connection&, const std::vector<std::string>&,
                                 const std::set<std::string>&, std::string_view) {
  return {};
}

}  // namespace quorvex::brain
