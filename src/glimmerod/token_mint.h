#pragma once
// Obtains the access token and the analyze address of one analysis from the
// maker's token service. Blocking: run it on the blocking pool.

#include <optional>
#include <string>

#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::glimmerod {

struct GlimmerodTokenRequest {
  std::string api_base;  // the token service's base address; trailing "/" dropped
  std::optional<std::string>
      id_token;  // the user's sign-in token, sent as a bearer credential when not blank
  std::optional<runtime::CancellationToken> cancel;
};

struct GlimmerodToken {
  std::string token;        // trimmed, not empty
  std::string analyze_url;  // trimmed, not empty
};

// POSTs "{}" to <api_base>/glimmerod/token (30 seconds at most) and reads the
// strings `token` and `analyzeUrl` of the JSON reply. The address must be
// https, or plain http to this computer. Failures: "glimmerod.analyze: token
// client: " + why (no address, a refused one); "glimmerod.analyze: mint token
// failed: " + the HTTP client's error; for a status outside 200 to 299
// "glimmerod.analyze: " + the reply's `error` string, else + "Unable to mint
// Glimmerod token."; "glimmerod.analyze: Glimmerod token response is
// incomplete." without both strings; "cancelled" when cancelled.
Result<GlimmerodToken> mint_glimmerod_token(const GlimmerodTokenRequest& request);

}  // namespace quorvex::glimmerod
