#pragma once
// What stands where a credential was, in error texts, events and logs: the key a request sent, and
// the user name and password an endpoint URL carries ("https://user:secret@host/v1").

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

inline constexpr std::string_view kCredentialMask = "[redacted]";

// The user information of the URL's authority as written ("user:secret" above): the text between
// the scheme's "://" (or the start, for a URL written without a scheme) and the last "@" before
// the host ends at the first "/", "?" or "#". None when the authority has no "@".
std::optional<std::string_view> url_userinfo(std::string_view url);

// The URL with its user information replaced by kCredentialMask ("https://[redacted]@host/v1");
// a URL without any is returned as it is.
std::string mask_url_userinfo(std::string_view url);

}  // namespace quorvex
