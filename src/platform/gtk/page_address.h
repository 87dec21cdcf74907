#pragma once
// Addresses of the application's own pages: "quorvex-app://localhost/<path>".
// Pure text functions, shared by the scheme handler (which request path to
// serve) and the navigation policy (which addresses a window may show).

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::platform::gtk {

inline constexpr std::string_view kPageHost = "localhost";

// The address a window loads for an embedded page ("index.html",
// "/index.html" or "" for the root).
std::string page_address(std::string_view page);

// The asset path an address of our origin asks for: the query and fragment
// are dropped, percent escapes decoded, and the root is "/index.html".
// nullopt when the address is not of our scheme and host, or is malformed.
std::optional<std::string> asset_path_of(std::string_view address);

// Whether the address belongs to the application's own origin.
bool is_app_address(std::string_view address);

// Local files of the asset protocol: "quorvex-asset://localhost/<absolute path>",
// each path segment percent-encoded.
std::string local_file_address(std::string_view absolute_path);
// The absolute path a local-file address names (percent escapes decoded); nullopt when the
// address is not of that scheme and host, is malformed, or names no absolute path.
std::optional<std::string> local_file_path_of(std::string_view address);

// Whether a frame of a window may navigate to the address: our own origin,
// local files of the window's folders (an HTML preview frame), and the local
// documents a page makes itself (about:, data:, blob:).
// Everything else (http, https, file, ...) is refused so that nothing
// replaces the application's page.
bool may_navigate_to(std::string_view address);

}  // namespace quorvex::platform::gtk
