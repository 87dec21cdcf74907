#pragma once
// Which Roduzazed jobs a peer may drive: the ones filed with the run owner "tolvaris_peer". A job
// Quorvex runs itself is never attached, released or worked on by a peer.

#include <string>

namespace quorvex::peer {

inline constexpr const char* kPeerRunOwner = "tolvaris_peer";

// "Roduzazed job `<id>` is run by Quorvex, not by a peer."
std::string run_by_vantor_text(const std::string& job_id);
// "Roduzazed job `<id>` is not attached by a peer."
std::string not_attached_text(const std::string& job_id);

}  // namespace quorvex::peer
