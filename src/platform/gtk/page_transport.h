#pragma once
// The window's own page speaks to the core through the app's scheme, without scripts run from
// the core and without script messages (either would make a JavaScript context in this process):
//   page -> core: POST <scheme>://localhost/.page-calls, the calls posted meanwhile together in
//                 one body, each "<byte count>\n<text>"; one such post at a time, in order;
//   core -> page: GET <scheme>://localhost/.page-feed, one long-lived response whose body the
//                 core writes as answers and events come (see bridge_protocol.h for the records).
// Both carry the window's key and the document's own id as headers; the key is in the top frame's
// transport only, so no other document (a frame, an HTML preview) can speak for the window.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::platform::gtk {

inline constexpr std::string_view kPageCallsPath = "/.page-calls";
inline constexpr std::string_view kPageFeedPath = "/.page-feed";
inline constexpr const char* kPageKeyHeader = "Quorvex-Page-Key";
inline constexpr const char* kPageDocumentHeader = "Quorvex-Page-Document";

// The script put in the top frame of the app's pages before the bridge script: it defines
// window.__QUORVEX_TRANSPORT__.post(text) and hands every record of the feed to
// window.__QUORVEX_IPC__, each in a task of its own, as a script run from the core would be.
std::string page_transport_prelude(const std::string& key);

// The texts of a posted body; nullopt when it is not a sequence of "<byte count>\n<text>".
std::optional<std::vector<std::string>> read_posted_messages(std::string_view body);

// Whether a document's id is one the transport makes: 32 lowercase hexadecimal digits.
bool is_document_id(std::string_view id);

}  // namespace quorvex::platform::gtk
