#pragma once
// Who may use the peer server: a request carrying "Authorization: Bearer <token>" with the token of
// this start of the server. The comparison takes the same time wherever the texts differ.

#include <optional>
#include <string_view>

namespace quorvex::peer {

// The token of an Authorization header value "Bearer <token>" (scheme in any case, the token
// trimmed of spaces and tabs); none for another scheme or an empty token.
std::optional<std::string_view> bearer_token(std::string_view authorization);

// Whether `presented` is `expected`; false for an empty `expected` (a server with no token
// admits nobody).
bool token_matches(std::string_view presented, std::string_view expected);

}  // namespace quorvex::peer
