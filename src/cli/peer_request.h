#pragma once
// The one request the command line sends to the running instance: POST
// /v1/handle or /v1/oneshot with {folder, prompt}, and how its answer is read.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/cli_invocation.h"
#include "cli/peer_session.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::cli {

// "/v1/handle" or "/v1/oneshot".
std::string_view peer_request_path(CliMode mode);

// {"folder": <folder as text>, "prompt": <prompt>}, ill-formed UTF-8 replaced.
std::string peer_request_body(const std::filesystem::path& folder, const std::string& prompt);

// The answer's JSON object when the status is 2xx and `ok` is not false;
// otherwise the answer's trimmed `error`, else "Quorvex returned <code>
// <reason>.". A body that is not JSON fails with "Quorvex returned a non-JSON
// body.".
Result<Json> read_peer_answer(int status, std::string_view body);

// A transport failure of the request (the app ended or restarted while it was under way): the
// cause in brackets, and where the user finds what the app got to.
std::string peer_gone_text(CliMode mode, std::string_view cause);

// Sends the request and reads its answer (blocking). A time-out fails with
// "Timed out starting Roduzazed Lite." (handle) or "Timed out waiting for the
// oneshot turn." (oneshot); any other transport failure with peer_gone_text.
Result<Json> send_peer_request(const PeerSession& session, const CliInvocation& invocation,
                               std::chrono::milliseconds timeout);

}  // namespace quorvex::cli
