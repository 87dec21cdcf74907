#include "peer/routes/job_ownership.h"

namespace quorvex::peer {

std::string run_by_vantor_text(const std::string& job_id) {
  return "Roduzazed job `" + job_id + "` is run by Quorvex, not by a peer.";
}

std::string not_attached_text(const std::string& job_id) {
  return "Roduzazed job `" + job_id + "` is not attached by a peer.";
}

}  // namespace quorvex::peer
