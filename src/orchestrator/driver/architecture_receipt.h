#pragma once
// What the driver sees of the automatic build and render checks of the latest coding turn: the
// architecture receipt (one block per check), the challenge to a close while a check fails, and the
// failed-check test of the job runner.
//
// The session keeps the receipts as they were written (records/stored/verification_receipts.h); each
// is read back as a build or a render check's receipt, and takes part only when it is one and its
// `status` is "passed" or "failed" (compared as it is). The texts shown are trimmed.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::orchestrator {

// The blocks of every receipt that takes part, in order, an empty line between two; absent when
// none takes part.
std::optional<std::string> render_architecture_receipt(std::span<const Json> receipts);

// "BUILD" / "RENDER" of each failed check, each at most once, in order of first appearance.
std::vector<std::string> failed_check_labels(std::span<const Json> receipts);
bool has_failed_automatic_check(std::span<const Json> receipts);

// The text the driver gets when it closes while a check fails; absent when none fails.
std::optional<std::string> render_close_challenge(std::span<const Json> receipts);

}  // namespace quorvex::orchestrator
