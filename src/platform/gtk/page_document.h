#pragma once
// A window's page handed to its view as text (no request for the HTML), with
// the content security policy the app's scheme sends as a header carried by a
// <meta http-equiv> element instead. Pure text functions.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::platform::gtk {

// The page with `<meta http-equiv="Content-Security-Policy" content="...">` as the first child
// of its <head>, so that the policy is in force before any of the page's own elements. nullopt
// when the page has no <head> start tag, or when the policy holds a directive a <meta> policy
// cannot carry (frame-ancestors, report-uri, report-to,
// sandbox): such a page goes through the scheme, with
// the header. An empty policy leaves the page as it is.
std::optional<std::string> page_with_policy_element(std::string_view html, std::string_view policy);

// Whether a content type is HTML ("text/html", with or without parameters).
bool is_html(std::string_view content_type);

// The charset a content type names ("text/html; charset=utf-8" -> "utf-8"); empty when none.
std::string charset_of(std::string_view content_type);

}  // namespace quorvex::platform::gtk
